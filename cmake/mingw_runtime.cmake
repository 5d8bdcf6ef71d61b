# The MinGW-w64 runtime (libstdc++, libgcc, winpthread) of the Windows build,
# one rule for the DLL and for every host of it.
#
# x86-64 unwinds with the SEH tables each module carries: the DLL and its
# hosts link the runtime statically and nothing else ships. (Each module then
# keeps its own exception counts: after a host catches one from the DLL, its
# std::uncaught_exceptions() reads one lower. Only memory exhaustion throws
# out of the 64-bit DLL.)
#
# i686 unwinds with DWARF-2 tables registered with libgcc's unwinder. A
# runtime linked into each module gives each its own unwinder, so an
# exception thrown in the DLL ends the host ("terminate called after
# throwing"); libgcc shared alone still leaves two libstdc++ copies whose
# exception counts drift (after each catch the host's
# std::uncaught_exceptions() is one lower, the DLL's one higher). So on i686
# the DLL and its hosts link the whole runtime as DLLs, which ship beside
# the program.
#
# Sets, for Windows builds:
#   VUROZIZI3R_RUNTIME_LINK_OPTIONS  link options of the DLL and of a host
#   VUROZIZI3R_RUNTIME_DLL_NAMES     the runtime DLLs that ship (i686 only)
#   VUROZIZI3R_RUNTIME_IMPORT_NAMES  their import libraries, in the same order
#   VUROZIZI3R_RUNTIME_DLLS          this build's copies of those DLLs
# and defines vurozizi3r_windows_host(target), which links a host of this
# build that way and puts vurozizi3r.dll and the runtime DLLs beside it.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(VUROZIZI3R_RUNTIME_LINK_OPTIONS -shared-libgcc)
  set(VUROZIZI3R_RUNTIME_DLL_NAMES
    libstdc++-6.dll libgcc_s_dw2-1.dll libwinpthread-1.dll)
  set(VUROZIZI3R_RUNTIME_IMPORT_NAMES
    libstdc++.dll.a libgcc_s.a libwinpthread.dll.a)
else()
  set(VUROZIZI3R_RUNTIME_LINK_OPTIONS -static)
  set(VUROZIZI3R_RUNTIME_DLL_NAMES)
  set(VUROZIZI3R_RUNTIME_IMPORT_NAMES)
endif()

# The toolchain's DLLs, without their debug sections (libstdc++-6.dll is
# 21 MB with them, 4 MB without), copied into the build folder; the package
# installs these copies.
set(VUROZIZI3R_RUNTIME_DLLS)
foreach(name IN LISTS VUROZIZI3R_RUNTIME_DLL_NAMES)
  execute_process(
    COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${name}
    OUTPUT_VARIABLE toolchain_copy OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${toolchain_copy}" OR NOT EXISTS "${toolchain_copy}")
    message(FATAL_ERROR "${CMAKE_CXX_COMPILER} has no ${name}")
  endif()
  get_filename_component(toolchain_copy "${toolchain_copy}" REALPATH)
  set(build_copy ${PROJECT_BINARY_DIR}/runtime/${name})
  add_custom_command(OUTPUT ${build_copy}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/runtime
    COMMAND ${CMAKE_OBJCOPY} --strip-debug ${toolchain_copy} ${build_copy}
    DEPENDS ${toolchain_copy}
    COMMENT "Copying ${name} without its debug sections"
    VERBATIM)
  list(APPEND VUROZIZI3R_RUNTIME_DLLS ${build_copy})
endforeach()
if(VUROZIZI3R_RUNTIME_DLLS)
  add_custom_target(vurozizi3r_runtime_dlls ALL DEPENDS ${VUROZIZI3R_RUNTIME_DLLS})
endif()

function(vurozizi3r_windows_host target)
  target_link_options(${target} PRIVATE ${VUROZIZI3R_RUNTIME_LINK_OPTIONS})
  if(TARGET vurozizi3r_runtime_dlls)
    add_dependencies(${target} vurozizi3r_runtime_dlls)
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different
            $<TARGET_FILE:vurozizi3r> ${VUROZIZI3R_RUNTIME_DLLS}
            $<TARGET_FILE_DIR:${target}>
    VERBATIM)
endfunction()
