# Runs scripts/check-test-discovery with ARGS (;-separated) and fails unless it exits with
# EXPECT_CODE and its output (both streams) holds EXPECT_TEXT.
cmake_minimum_required(VERSION 3.22)
execute_process(COMMAND ${SCRIPT} ${ARGS} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REPLACE "\\n" "\n" EXPECT_TEXT "${EXPECT_TEXT}")
string(FIND "${out}${err}" "${EXPECT_TEXT}" at)
if(NOT code EQUAL EXPECT_CODE OR at EQUAL -1)
    message(FATAL_ERROR "check-test-discovery ${ARGS}: exit ${code} (expected ${EXPECT_CODE}), "
        "output should hold \"${EXPECT_TEXT}\":\n${out}${err}")
endif()
