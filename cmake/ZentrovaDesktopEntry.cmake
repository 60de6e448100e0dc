# Writes the desktop entry that registers the program for zentrova:// links, with the program's path
# in its Exec line escaped by the Desktop Entry rules, so a checkout in any folder works: inside the
# quoted argument a backslash, double quote, backtick and dollar sign take a backslash; then the
# value's own string escapes double every backslash again and write line ends and tabs as \n, \r,
# \t; a percent sign becomes %% (a single one would start a field code). The program is started
# through env: GLib's launcher looks the program up before it turns %% back into %, so a path that
# holds one would leave the entry unusable there.
#
# Also runs as a script, for tests that write an entry for an awkward folder:
#   cmake -DPROGRAM=<path> -DOUTPUT=<file> -P ZentrovaDesktopEntry.cmake
set(zentrova_desktop_entry_template "${CMAKE_CURRENT_LIST_DIR}/../app/desktop/zentrova.desktop.in")

function(zentrova_write_desktop_entry program output)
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
