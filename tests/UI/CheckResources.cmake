# Script mode (cmake -P): the kept skins, sprite sheet and string tables are
# what resources/tools/ writes today. Inputs: PYTHON, SOURCE (the resources
# folder), WORK (a scratch folder).
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/shared ${WORK}/Vornick ${WORK}/Zellary)
execute_process(COMMAND ${PYTHON} ${SOURCE}/tools/make_skins.py ${WORK} RESULT_VARIABLE skins)
execute_process(COMMAND ${PYTHON} ${SOURCE}/tools/make_string_tables.py ${WORK}/Vornick/StringTables.xml
                        ${WORK}/Zellary/StringTables.xml RESULT_VARIABLE strings)
if(NOT skins EQUAL 0 OR NOT strings EQUAL 0)
  message(FATAL_ERROR "the resource tools failed (${skins}, ${strings})")
endif()
foreach(file shared/UpdaterSkin.png Vornick/Skins.xml Zellary/Skins.xml Vornick/StringTables.xml
             Zellary/StringTables.xml)
  file(SHA256 ${SOURCE}/${file} kept)
  file(SHA256 ${WORK}/${file} written)
  if(NOT kept STREQUAL written)
    message(FATAL_ERROR "resources/${file} differs from what resources/tools/ writes: run the tools again")
  endif()
endforeach()
