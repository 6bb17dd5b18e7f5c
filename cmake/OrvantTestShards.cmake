# Run after a test program is built (cmake -P): lists its cases and writes the
# ctest file that runs them in groups of SHARD_SIZE, one process per group.
# Inputs: PROGRAM, NAME, SHARD_SIZE, OUT, ENVIRONMENT (entries joined by "|").
execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status
  TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${status}):\n${listing}${errors}")
endif()
string(REGEX MATCHALL "\n  [^\n]+" cases "\n${listing}")
list(LENGTH cases count)
if(count EQUAL 0)
  set(count 1)
endif()
math(EXPR shards "(${count} + ${SHARD_SIZE} - 1) / ${SHARD_SIZE}")
string(REPLACE "|" ";" environment "${ENVIRONMENT}")
set(text "")
math(EXPR last "${shards} - 1")
foreach(index RANGE ${last})
  math(EXPR number "${index} + 1")
  set(test "${NAME}/${number}-of-${shards}")
  # GoogleTest deals the cases out in turn, so a slow case does not keep its
  # neighbours in one group.
  string(APPEND text
    "add_test([=[${test}]=] [=[${PROGRAM}]=])\n"
    "set_tests_properties([=[${test}]=] PROPERTIES ENVIRONMENT [=[GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}")
  foreach(entry IN LISTS environment)
    string(APPEND text ";${entry}")
  endforeach()
  string(APPEND text "]=])\n")
endforeach()
file(WRITE "${OUT}" "${text}")
