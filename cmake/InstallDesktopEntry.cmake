# Installs one desktop entry; runs inside `cmake --install`, so the entry's Exec line names the
# program under the prefix given at install time (--prefix included), and DESTDIR is honoured.
#
# Set before including: QUORIST_ENTRY_TEMPLATE (the entry with @QUORIST_EXEC@ in its Exec line),
# QUORIST_ENTRY_NAME (the installed entry's file name), QUORIST_ENTRY_WORK_DIR (a folder of the
# build tree to fill it in), QUORIST_ENTRY_PROGRAM (the program's file name), QUORIST_ENTRY_BINDIR
# and QUORIST_ENTRY_DESTINATION (folders, each absolute or relative to the prefix).

function(quorist_install_path out folder)
  if(IS_ABSOLUTE "${folder}")
    set(${out} "${folder}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${folder}" PARENT_SCOPE)
  endif()
endfunction()

# The Exec value running `program` (an absolute path) without arguments: quoted and escaped as
# desktop entries require when the path holds reserved characters.
function(quorist_desktop_exec out program)
  string(REPLACE "%" "%%" value "${program}")
  if(value MATCHES "[ \t\"'\\\\><~|&;$*?#()`]")
    foreach(special "\\" "\"" "`" "$")
      string(REPLACE "${special}" "\\${special}" value "${value}")
    endforeach()
    # The entry's own string escapes come on top: every backslash is doubled again.
    string(REPLACE "\\" "\\\\" value "\"${value}\"")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

quorist_install_path(bindir "${QUORIST_ENTRY_BINDIR}")
quorist_install_path(destination "${QUORIST_ENTRY_DESTINATION}")
quorist_desktop_exec(QUORIST_EXEC "${bindir}/${QUORIST_ENTRY_PROGRAM}")
# Filled in inside a folder of this install's own, so installs running at the same time from one
# build tree (other prefixes, other DESTDIRs) never write or remove each other's entry.
string(RANDOM LENGTH 16 unique)
set(work "${QUORIST_ENTRY_WORK_DIR}/${unique}")
file(MAKE_DIRECTORY "${work}")
configure_file("${QUORIST_ENTRY_TEMPLATE}" "${work}/${QUORIST_ENTRY_NAME}" @ONLY)
file(INSTALL DESTINATION "${destination}" TYPE FILE FILES "${work}/${QUORIST_ENTRY_NAME}")
file(REMOVE_RECURSE "${work}")
