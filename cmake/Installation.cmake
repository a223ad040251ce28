# The installation's own settings file in the program folder. It is written
# once and then left alone, so an administrator's changes survive rebuilds.
# It holds passwords: it is written inside a folder only the owner may enter
# and gets its final permissions there, before it is moved into the program
# folder, so no other user can read it at any moment.
set(ZELVO_INSTALLATION_FILE ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/zelvo-installation.ini)
if(NOT EXISTS ${ZELVO_INSTALLATION_FILE})
  set(ZELVO_INSTALLATION_TMP ${CMAKE_BINARY_DIR}/CMakeFiles/zelvo-installation.private)
  file(REMOVE_RECURSE ${ZELVO_INSTALLATION_TMP})
  execute_process(COMMAND mkdir -m 0700 ${ZELVO_INSTALLATION_TMP} RESULT_VARIABLE ZELVO_MKDIR_RC)
  if(NOT ZELVO_MKDIR_RC EQUAL 0)
    message(FATAL_ERROR "Cannot create the private folder ${ZELVO_INSTALLATION_TMP}")
  endif()
  # A master password of this installation only; nobody else knows it.
  file(READ /dev/urandom ZELVO_MASTER_RAW LIMIT 8 HEX)
  file(WRITE ${ZELVO_INSTALLATION_TMP}/zelvo-installation.ini
"[Datenbank]
Passwort=masterkey

[Start]
Masterkennwort=${ZELVO_MASTER_RAW}
Kennwort=kudrasp

[Meyton]
Kennwort=pq7rvz

[Transfer]
Kennwort=plovendar

[Torlind]
Kennwort=masterkey

[Update]
FtpServer=
FtpBenutzer=k3392me6
FtpKennwort=pe7Kaamo
HttpBasis=
Schluessel=
")
  file(CHMOD ${ZELVO_INSTALLATION_TMP}/zelvo-installation.ini PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ)
  file(MAKE_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
  file(RENAME ${ZELVO_INSTALLATION_TMP}/zelvo-installation.ini ${ZELVO_INSTALLATION_FILE})
  file(REMOVE_RECURSE ${ZELVO_INSTALLATION_TMP})
endif()
