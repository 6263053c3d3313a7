# cmake -DNM=... -DOBJDUMP=... -DOBJECTS=... -DLIBRARY=... -P CheckStdcall.cmake
# Fails unless every export of the setup-library interface is a standard-call function with the
# argument bytes the interface gives it, and the library exports it under its plain name.
set(expected
  SetLogCallBack@4 SetTreePointer@4 SetExternalParameter@4 SetIUGRegim@4 SetQuestionsLevel@4
  SetPath@4 SetClientNumber@4 SetProgressCallBack@4 SetSessionName@4
  SetHideProgressCallBack@4 SetShowProgressCallBack@4 AskQuestions@0 Perform@0 UserAbort@0
  UserSuspendThread@0 UserResumeThread@0)
execute_process(COMMAND "${NM}" ${OBJECTS} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${OBJECTS}")
endif()
execute_process(COMMAND "${OBJDUMP}" -p "${LIBRARY}" OUTPUT_VARIABLE exports RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} failed on ${LIBRARY}")
endif()
foreach(decorated IN LISTS expected)
  string(REGEX REPLACE "@.*" "" plain "${decorated}")
  if(NOT symbols MATCHES " T _${decorated}\n")
    message(FATAL_ERROR "_${decorated} is not in the objects: not the standard calling "
                        "convention, or not the interface's argument sizes")
  endif()
  if(NOT exports MATCHES "[ \t]${plain}\n")
    message(FATAL_ERROR "the library does not export the plain name ${plain}")
  endif()
endforeach()
