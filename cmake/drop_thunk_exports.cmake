# Copies the COFF object INPUT to OUTPUT without the export directives of
# the compiler's destructor thunks.
#
# A class-level dllexport makes GCC export every function it emits for the
# class, including the non-virtual thunks (_ZThn<offset>_...) that adjust
# `this` in the virtual tables of a second or third base. They are internal
# to the virtual tables that this library defines: no importer names them,
# and they are not part of the exported contract. The .so leaves them out
# through its version script; this does the same for the DLL.
#
#   cmake -DOBJCOPY=<objcopy> -DINPUT=<object> -DOUTPUT=<object> -P this file
cmake_minimum_required(VERSION 3.25)

foreach(var OBJCOPY INPUT OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "drop_thunk_exports: ${var} is not set")
  endif()
endforeach()

set(directives_file "${OUTPUT}.drectve")
execute_process(
  COMMAND "${OBJCOPY}" "--dump-section" ".drectve=${directives_file}" "${INPUT}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "drop_thunk_exports: cannot read .drectve of ${INPUT}")
endif()

file(READ "${directives_file}" directives)
# Directives are separated by blanks: -export:"name" or -export:"name",data.
# _ZTh: non-virtual thunk, _ZTv: virtual thunk, _ZTc: covariant thunk (the
# vtables, _ZTV, are upper case and stay).
string(REGEX REPLACE " -export:\"?_ZT[hvc][^ \"]*\"?(,[a-z]+)?" ""
       filtered "${directives}")
file(WRITE "${directives_file}" "${filtered}")

execute_process(
  COMMAND "${OBJCOPY}" "--update-section" ".drectve=${directives_file}"
          "${INPUT}" "${OUTPUT}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "drop_thunk_exports: cannot write ${OUTPUT}")
endif()
file(REMOVE "${directives_file}")
