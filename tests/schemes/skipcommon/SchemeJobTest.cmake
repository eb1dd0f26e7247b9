# scheme_job_test(name sources... [INCLUDES dir...]): a test binary of whole
# scheme jobs through the engine on the engine tests' simulated sockets
# (SchemeJobTest.h), with the scheme harness and the skip-test helpers.
include_guard(GLOBAL)

function(scheme_job_test name)
  cmake_parse_arguments(J "" "" "INCLUDES" ${ARGN})
  set(engine_tests ${CMAKE_SOURCE_DIR}/tests/nand)
  nandalg_test(${name} ${J_UNPARSED_ARGUMENTS} ${engine_tests}/EngineFixture.cpp ${engine_tests}/TestScheme.cpp
               ${engine_tests}/OpsScheme.cpp ${engine_tests}/OpsFixture.cpp)
  target_include_directories(${name} PRIVATE ${engine_tests} ${CMAKE_SOURCE_DIR}/tests/schemes/skipcommon
                                             ${J_INCLUDES})
  target_link_libraries(${name} PRIVATE schemeharness)
endfunction()
