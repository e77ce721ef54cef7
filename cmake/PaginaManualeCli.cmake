# Writes the manual page of tarvenna-cli from its template with the program's own --help text,
# so that the manual and the help always say the same. Run by the build after tarvenna-cli.
#   -DCLI=<tarvenna-cli> -DMODELLO=<tarvenna-cli.1.in> -DPAGINA=<tarvenna-cli.1>
execute_process(COMMAND ${CLI} --help OUTPUT_VARIABLE aiuto RESULT_VARIABLE esito
    ENCODING UTF-8)
if(NOT esito EQUAL 0)
    message(FATAL_ERROR "tarvenna-cli --help non riuscito (${esito})")
endif()
# Text, not requests: a backslash is escaped and a line may not start with a request character.
string(REPLACE "\\" "\\e" aiuto "${aiuto}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" aiuto "${aiuto}")
string(REGEX REPLACE "\n$" "" TARVENNA_CLI_AIUTO "${aiuto}")
configure_file(${MODELLO} ${PAGINA} @ONLY)
