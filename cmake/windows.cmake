# The Windows builds of the extractor, molv-windows.exe (x86-64, PE32+) and
# molv-windows-i386.exe (PE32), from the same core sources with clang and
# lld, linked against kernel32.dll alone through the import libraries of
# Debian's mingw-w64 packages; no C runtime is involved. Each has MOLV.EXE as
# its MS-DOS stub (tools/pestub), so one file extracts under DOS and under
# Windows. Skipped, each on its own, where clang, lld, an import library or
# MOLV.EXE is missing.

# The stub tool is a host program and is built in any case.
add_executable(pestub tools/pestub.cpp)
target_compile_options(pestub PRIVATE ${KORVAL_WARNINGS})

find_program(KORVAL_WIN_CXX NAMES clang++ clang++-14)
find_program(KORVAL_WIN_LLD NAMES ld.lld ld.lld-14)

set(windows_sources
  ${molv_dos_sources}
  src/dos/common/environment_block.cpp
  src/dos/common/usage.cpp
  src/dos/windows/command_tail.cpp
  src/dos/windows/console.cpp
  src/dos/windows/output_tree.cpp
  src/dos/windows/start.cpp
  src/dos/windows/upper_case.cpp
  src/dos/windows/wide_text.cpp
  src/dos/windows/windows_host.cpp)

# target: the file name's part behind molv-windows; triple: clang's; lib:
# where Debian keeps the import libraries; label: what --version says.
function(korval_windows_extractor target triple lib subsystem label)
  set(out ${CMAKE_BINARY_DIR}/molv-${target}.exe)
  set(kernel32 /usr/${lib}/lib/libkernel32.a)
  if(NOT KORVAL_WIN_CXX OR NOT KORVAL_WIN_LLD OR NOT EXISTS ${kernel32} OR NOT TARGET molv_dos)
    message(STATUS "molv-${target}.exe not built: clang++, ld.lld, ${kernel32} or MOLV.EXE missing")
    return()
  endif()
  set(dir ${CMAKE_BINARY_DIR}/windows/${target})
  # No unwind tables: nothing unwinds, and the sections stay few. No stack
  # probes: the stack is committed whole at start (below). KORVAL_SMALL
  # leaves out the decoder's fast path, whose table alone would take 8 KiB,
  # and the CRC's carry-less multiplication.
  # Freestanding: no headers but the compiler's own (mingw-w64's would be
  # found otherwise), and no object that needs a constructor run.
  set(flags
    --target=${triple} -std=c++20 -Oz -ffreestanding -nostdlib -nostdlibinc
    -Werror=global-constructors -fno-exceptions -fno-rtti
    -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-threadsafe-statics
    -fno-stack-protector -mno-stack-arg-probe -ffunction-sections -fdata-sections
    -DKORVAL_SMALL -DKORVAL_VERSION="${PROJECT_VERSION}" -DKORVAL_TARGET_LABEL="${label}"
    ${KORVAL_WARNINGS} -I${CMAKE_SOURCE_DIR}/src)
  korval_compile_objects(objects ${dir} ${KORVAL_WIN_CXX} ${target}
    FLAGS ${flags} SOURCES ${windows_sources})
  # The compiler's own calls (memcpy and the like), which must not become
  # calls of themselves.
  set(runtime_obj ${dir}/memory.o)
  add_custom_command(OUTPUT ${runtime_obj}
    COMMAND ${KORVAL_WIN_CXX} ${flags} -fno-builtin -c ${CMAKE_SOURCE_DIR}/src/dos/common/memory.cpp -o ${runtime_obj}
    DEPENDS ${CMAKE_SOURCE_DIR}/src/dos/common/memory.cpp
    VERBATIM)
  # No link time in the header, so that a build gives the same bytes each time.
  set(linked ${dir}/molv.pe)
  add_custom_command(OUTPUT ${linked}
    COMMAND ${KORVAL_WIN_CXX} --target=${triple} -nostdlib -fuse-ld=lld -Wl,--entry=start
            -Wl,--subsystem=console:${subsystem} -Wl,--gc-sections -Wl,--strip-all
            -Wl,--no-insert-timestamp
            -Xlinker --stack=0x40000,0x40000 ${objects} ${runtime_obj} -L/usr/${lib}/lib -lkernel32
            -o ${linked}
    DEPENDS ${objects} ${runtime_obj}
    COMMENT "Linking the Windows image for ${target}"
    VERBATIM)
  add_custom_command(OUTPUT ${out}
    COMMAND pestub ${KORVAL_DOS_EXE} ${linked} ${out}
    DEPENDS pestub ${linked} ${KORVAL_DOS_EXE}
    COMMENT "Writing molv-${target}.exe, MOLV.EXE as its DOS stub"
    VERBATIM)
  add_custom_target(molv_${target} ALL DEPENDS ${out})
  # MOLV.EXE is made by its own target, and made first: else a parallel
  # build could run its rules here at the same time.
  add_dependencies(molv_${target} molv_dos)
  set_property(GLOBAL APPEND PROPERTY KORVAL_EXTRACTORS ${out})
  string(REPLACE "-" "_" var ${target})
  set(KORVAL_EXE_${var} ${out} PARENT_SCOPE)
endfunction()

korval_windows_extractor(windows x86_64-w64-windows-gnu x86_64-w64-mingw32 5.02
                         "Windows x86-64 (and MS-DOS)")
korval_windows_extractor(windows-i386 i686-w64-windows-gnu i686-w64-mingw32 5.01
                         "Windows 32-bit (and MS-DOS)")
