# Run at install time (install(CODE) in Install.cmake): the man page of an
# installed program, made from that program's own --help and --version by
# packaging/man/help_text.sh and help2man, with packaging/man/NAME.h2m
# added, then installed gzipped. Asking the installed program, not the build
# tree's, is what keeps build folders out of the page; the page names the
# install prefix even when the files are staged elsewhere (DESTDIR, cpack).
#
# Set by the caller: ZX_MAN_NAME, ZX_MAN_SUMMARY, ZX_MAN_SOURCE (the folder
# packaging/man), ZX_MAN_WORK (a scratch folder), ZX_HELP2MAN, ZX_GZIP,
# ZX_MAN_BINDIR and ZX_MAN_MANDIR (relative to the prefix).
set(staged "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(program "${staged}/${ZX_MAN_BINDIR}/${ZX_MAN_NAME}")
if(NOT EXISTS "${program}")
  message(FATAL_ERROR "No ${program} to write the man page of ${ZX_MAN_NAME} from")
endif()
# The program names its folders as /proc/self/exe gives them: links resolved.
file(REAL_PATH "${staged}" staged_real)
file(MAKE_DIRECTORY "${ZX_MAN_WORK}")

# FILES in NAME.h2m names paths below "<prefix>".
file(READ "${ZX_MAN_SOURCE}/${ZX_MAN_NAME}.h2m" include_text)
string(REPLACE "<prefix>" "${CMAKE_INSTALL_PREFIX}" include_text "${include_text}")
file(WRITE "${ZX_MAN_WORK}/${ZX_MAN_NAME}.h2m" "${include_text}")

# help2man runs its program through the shell: a relative path is safe
# whatever folders the build or the prefix are in.
file(COPY "${ZX_MAN_SOURCE}/help_text.sh" DESTINATION "${ZX_MAN_WORK}"
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env
          "ZX_MAN_PROGRAM=${program}" "ZX_MAN_STAGED=${staged_real}" "ZX_MAN_PREFIX=${CMAKE_INSTALL_PREFIX}"
          SOURCE_DATE_EPOCH=1767225600
          "${ZX_HELP2MAN}" --no-info --section=1 "--name=${ZX_MAN_SUMMARY}"
          "--include=${ZX_MAN_WORK}/${ZX_MAN_NAME}.h2m" "--output=${ZX_MAN_WORK}/${ZX_MAN_NAME}.1"
          ./help_text.sh
  WORKING_DIRECTORY "${ZX_MAN_WORK}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "help2man could not write the man page of ${ZX_MAN_NAME} (${result})")
endif()
execute_process(COMMAND "${ZX_GZIP}" -9 -n -f "${ZX_MAN_WORK}/${ZX_MAN_NAME}.1" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "gzip failed on the man page of ${ZX_MAN_NAME}")
endif()
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${ZX_MAN_MANDIR}" TYPE FILE
  FILES "${ZX_MAN_WORK}/${ZX_MAN_NAME}.1.gz")
