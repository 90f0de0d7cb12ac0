// A tiny shared library for the loader tests, built as "alpha" and "beta".
// The call counter tells a fresh copy of the library from one loaded before.

extern "C" {

__attribute__((visibility("default"))) const char* zx_test_library_name()
{
    return ZX_TEST_LIBRARY_NAME;
}

__attribute__((visibility("default"))) int zx_test_library_add(int a, int b)
{
    return a + b;
}

__attribute__((visibility("default"))) int zx_test_library_count_calls()
{
    static int s_i32Calls = 0;
    return ++s_i32Calls;
}
}
