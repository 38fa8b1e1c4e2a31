# Writes /usr/share/doc/<package>/copyright in Debian's machine-readable format from
# the licence texts the program shows, word for word.
#   cmake -DENGLISH=licence_en.txt -DFRENCH=licence_fr.txt -DOUTPUT=copyright -P copyright.cmake

# A text as the body of a field: each line after a space, an empty line as " .".
function(field_body file out)
    file(READ ${file} text)
    string(REGEX REPLACE "\r?\n$" "" text "${text}")
    string(REPLACE ";" "<semicolon>" text "${text}")
    string(REGEX REPLACE "\r?\n" ";" lines "${text}")
    set(body "")
    foreach(line IN LISTS lines)
        string(STRIP "${line}" stripped)
        if(stripped STREQUAL "")
            string(APPEND body " .\n")
        else()
            string(REPLACE "<semicolon>" ";" line "${line}")
            string(APPEND body " ${line}\n")
        endif()
    endforeach()
    set(${out} "${body}" PARENT_SCOPE)
endfunction()

field_body(${ENGLISH} english)
field_body(${FRENCH} french)
file(WRITE ${OUTPUT}
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Kalderyn
Upstream-Contact: MORVANTIS <kalderyn@kalderyn.example>
Source: https://www.kalderyn.example/

Files: *
Copyright: 1998 MORVANTIS
License: Kalderyn-freeware
Comment: The licence as the program shows it, in English here and in French
 below.
 .
${french}
License: Kalderyn-freeware
${english}")
