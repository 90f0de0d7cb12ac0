/* A program from the Windows cross compiler, for the resource writer's
   tests: a real linker's layout, symbol table and checksum. */
int main(void)
{
    return 0;
}
