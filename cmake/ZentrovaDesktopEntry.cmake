# Writes the desktop entry that registers the program for zentrova:// links, with the program's path
# in its Exec line escaped by the Desktop Entry rules, so a checkout in any folder works: inside the
# quoted argument a backslash, double quote, backtick and dollar sign take a backslash; then the
# value's own string escapes double every backslash again and write line ends and tabs as \n, \r,
# \t; a percent sign becomes %% (a single one would start a field code).
#
# The program's path is no argument that anything reads: GLib's launcher looks the entry's first
# word up before it turns %% back into %, so a path that holds one cannot come first, and env reads
# an argument holding = as a variable to set, so a folder such as "a=b" would make it run the link
# as a program. It comes after "nice -n 0" instead, which changes nothing and runs the next word as
# the program; the path is absolute, so it never starts with a dash that could read as an option.
#
# Also runs as a script, for tests that write an entry for an awkward folder:
#   cmake -DPROGRAM=<path> -DOUTPUT=<file> -P ZentrovaDesktopEntry.cmake
set(zentrova_desktop_entry_template "${CMAKE_CURRENT_LIST_DIR}/../app/desktop/zentrova.desktop.in")

function(zentrova_write_desktop_entry program output)
    # Checked, not made absolute: CMake's path functions would turn a backslash into a separator.
    if(NOT program MATCHES "^/")
        message(FATAL_ERROR "The desktop entry needs the program's absolute path, not: ${program}")
    endif()

    set(path "${program}")
    string(REPLACE "\\" "\\\\" path "${path}")
    string(REPLACE "\"" "\\\"" path "${path}")
    string(REPLACE "`" "\\`" path "${path}")
    string(REPLACE "\$" "\\\$" path "${path}")
    string(REPLACE "\\" "\\\\" path "${path}")
    string(REPLACE "\n" "\\n" path "${path}")
    string(REPLACE "\r" "\\r" path "${path}")
    string(REPLACE "\t" "\\t" path "${path}")
    string(REPLACE "%" "%%" path "${path}")
    set(ZENTROVA_EXEC_PATH "${path}")
    configure_file("${zentrova_desktop_entry_template}" "${output}" @ONLY)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    zentrova_write_desktop_entry("${PROGRAM}" "${OUTPUT}")
endif()
