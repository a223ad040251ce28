# The installation's own settings file in the program folder. It is written
# once and then left alone, so an administrator's changes survive rebuilds.
set(ZELVO_INSTALLATION_FILE ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/zelvo-installation.ini)
if(NOT EXISTS ${ZELVO_INSTALLATION_FILE})
  # A master password of this installation only; nobody else knows it.
  file(READ /dev/urandom ZELVO_MASTER_RAW LIMIT 8 HEX)
  file(WRITE ${ZELVO_INSTALLATION_FILE}
"[Datenbank]
Passwort=masterkey

[Start]
Masterkennwort=${ZELVO_MASTER_RAW}
Kennwort=kudrasp

[Meyton]
Kennwort=pq7rvz
")
  file(CHMOD ${ZELVO_INSTALLATION_FILE} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ)
endif()
