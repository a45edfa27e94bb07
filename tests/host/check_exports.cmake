cmake_minimum_required(VERSION 3.25)
# Fails unless the plug-in's dynamic symbol table defines exactly the entry
# points of the contract.
#   cmake -DNM=... -DLIBRARY=... -DEXPECTED="A;B" -P check_exports.cmake
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
                OUTPUT_VARIABLE table RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot read the symbol table of ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${table}")
set(exported)
foreach(line IN LISTS lines)
  # "address type name"; absolute (A) entries are version nodes, not code.
  if(line MATCHES "^[0-9a-fA-F]+ ([A-Za-z]) ([^ @]+)")
    if(NOT CMAKE_MATCH_1 STREQUAL "A")
      list(APPEND exported ${CMAKE_MATCH_2})
    endif()
  endif()
endforeach()
list(SORT exported)
set(expected ${EXPECTED})
list(SORT expected)
if(NOT exported STREQUAL expected)
  message(FATAL_ERROR "exported symbols: [${exported}], expected: [${expected}]")
endif()
message(STATUS "exports: ${exported}")
