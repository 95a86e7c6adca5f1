# The extractor for Linux: a static program without any library, over the
# kernel's system calls, for five processors. molv is the build machine's
# own, made by the host compiler alone; clang and lld make the other four
# wherever both are installed (freestanding code needs no sysroot). Each is
# written to the build folder's top as molv-linux-TARGET, stripped, and molv
# is the same bytes as its own target's file.

# The decoder's loops and the CRC are built for speed, the rest for size.
# The careful decoding path and the refills around the fast loop (in
# unpack_file.cpp) run for a few bytes a chunk: for size, 416 bytes less and
# not one instruction more on the corpus.
set(molv_linux_loop_sources src/unpack/decode_fast.cpp)
set(molv_linux_fast_sources src/unpack/crc16.cpp)
set(molv_linux_sources
  ${molv_dos_sources}
  src/unpack/cpu_features.cpp
  src/unpack/decode_fast.cpp
  ${linux_layer_sources}
  src/dos/common/memory.cpp
  src/dos/linux/console.cpp
  src/dos/linux/molv_main.cpp
  src/dos/linux/start.cpp
  src/dos/linux/system_kernel.cpp)
set(molv_linux_small_sources ${molv_linux_sources})
list(REMOVE_ITEM molv_linux_small_sources ${molv_linux_loop_sources} ${molv_linux_fast_sources})

# The targets, and how clang is told each one's processor and calls.
set(linux_targets x86_64 i386 aarch64 armhf riscv64)
set(linux_clang_x86_64 --target=x86_64-linux-gnu -march=x86-64 -fcf-protection=none)
set(linux_clang_i386 --target=i686-linux-gnu -march=i686 -fcf-protection=none)
set(linux_clang_aarch64 --target=aarch64-linux-gnu)
set(linux_clang_armhf --target=armv7a-linux-gnueabihf -mfloat-abi=hard -mfpu=vfpv3-d16 -mthumb)
set(linux_clang_riscv64 --target=riscv64-linux-gnu -march=rv64gc -mabi=lp64d -mno-relax)
# What --version names each one.
set(linux_label_x86_64 "Linux x86-64")
set(linux_label_i386 "Linux i386")
set(linux_label_aarch64 "Linux ARM64")
set(linux_label_armhf "Linux ARMv7 (hard float)")
set(linux_label_riscv64 "Linux RISC-V 64")

if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|amd64|AMD64)$")
  set(linux_native x86_64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^i[3-6]86$")
  set(linux_native i386)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  set(linux_native aarch64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^armv7")
  set(linux_native armhf)
elseif(CMAKE_SYSTEM_PROCESSOR STREQUAL "riscv64")
  set(linux_native riscv64)
else()
  set(linux_native "")
endif()

# No run-time library at all: nothing unwinds, nothing runs before
# linuxStart, and the stack is never checked. Sections apart, so that the
# linker drops what nothing calls; no compiler's name in the file, which a
# build that does not strip would keep.
set(linux_freestanding_flags
  -std=c++20 -ffreestanding -fno-exceptions -fno-rtti -fno-threadsafe-statics
  -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-stack-protector -fno-pic -fno-pie
  -fomit-frame-pointer -ffunction-sections -fdata-sections -fno-ident
  -DKORVAL_VERSION="${PROJECT_VERSION}" ${KORVAL_WARNINGS})
# Static, no interpreter, no dynamic section, no writable code, no
# executable stack; the code, read-only data and headers share one segment.
set(linux_link_flags --gc-sections -znoexecstack -znorelro -znoseparate-code
  --build-id=none --strip-all)

if(linux_native)
  set(KORVAL_LINUX_NATIVE_EXTRACTOR ${CMAKE_BINARY_DIR}/molv-linux-${linux_native})
  set(native_flags ${linux_freestanding_flags} "-DKORVAL_TARGET_LABEL=\"${linux_label_${linux_native}}\"")
  if(linux_native MATCHES "^(x86_64|i386)$")
    list(APPEND native_flags -fcf-protection=none)
  endif()
  # GCC's fast loop, with its paths split where they join, decodes the
  # corpus 4% sooner for 160 bytes more; all of -O3 would be 1.8 KiB more.
  # The rest without jump tables, 128 bytes less for the same instructions,
  # and at -Oz where the compiler has it (GCC 12, clang), 160 bytes less for
  # a ten-thousandth more of them on the corpus tree.
  include(CheckCXXCompilerFlag)
  check_cxx_compiler_flag(-Oz KORVAL_CXX_HAS_OZ)
  if(KORVAL_CXX_HAS_OZ)
    set(part_flags_small -Oz -fno-jump-tables)
  else()
    set(part_flags_small -Os -fno-jump-tables)
  endif()
  set(part_flags_fast -O2)
  set(part_flags_loop -O2)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND part_flags_loop -fsplit-paths)
  endif()
  # Properties set outright, so that the sanitizers' and fuzzers' options
  # of the hosted build stay out: they need a run-time library.
  foreach(part loop fast small)
    add_library(molv_linux_${part} OBJECT ${molv_linux_${part}_sources})
    set_target_properties(molv_linux_${part} PROPERTIES
      COMPILE_OPTIONS "${native_flags};${part_flags_${part}}"
      COMPILE_DEFINITIONS ""
      INCLUDE_DIRECTORIES ${PROJECT_SOURCE_DIR}/src)
  endforeach()
  add_executable(molv $<TARGET_OBJECTS:molv_linux_loop> $<TARGET_OBJECTS:molv_linux_fast>
                      $<TARGET_OBJECTS:molv_linux_small>)
  list(TRANSFORM linux_link_flags PREPEND "-Wl," OUTPUT_VARIABLE native_link_flags)
  set_target_properties(molv PROPERTIES
    LINKER_LANGUAGE CXX
    LINK_OPTIONS "-nostdlib;-static;-no-pie;${native_link_flags}"
    LINK_LIBRARIES "")
  # Stripped of its notes too where the build strips, then the same bytes
  # under the target's name.
  korval_strip(molv)
  add_custom_command(TARGET molv POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:molv> ${KORVAL_LINUX_NATIVE_EXTRACTOR}
    VERBATIM)
else()
  # A processor without system calls of ours: molv is a hosted program.
  add_executable(molv src/dos/linux/hosted_main.cpp src/dos/linux/molv_main.cpp)
  target_link_libraries(molv PRIVATE molv_core dos_host molv_console)
  target_compile_options(molv PRIVATE ${KORVAL_WARNINGS})
  korval_strip(molv)
endif()

find_program(KORVAL_CLANG NAMES clang++ clang++-14)
find_program(KORVAL_LLD NAMES ld.lld ld.lld-14)
set(KORVAL_LINUX_EXTRACTORS)
foreach(target IN LISTS linux_targets)
  if(target STREQUAL linux_native)
    list(APPEND KORVAL_LINUX_EXTRACTORS ${KORVAL_LINUX_NATIVE_EXTRACTOR})
    continue()
  endif()
  if(NOT KORVAL_CLANG OR NOT KORVAL_LLD)
    continue()
  endif()
  set(out ${CMAKE_BINARY_DIR}/molv-linux-${target})
  korval_compile_objects(objects ${CMAKE_BINARY_DIR}/linux-${target} ${KORVAL_CLANG} linux-${target}
    FLAGS ${linux_clang_${target}} ${linux_freestanding_flags} -Os -DNDEBUG
          "-DKORVAL_TARGET_LABEL=\"${linux_label_${target}}\"" -I${PROJECT_SOURCE_DIR}/src
    SOURCES ${molv_linux_sources})
  add_custom_command(OUTPUT ${out}
    COMMAND ${KORVAL_LLD} -static ${linux_link_flags} -o ${out} ${objects}
    DEPENDS ${objects}
    COMMENT "Linking molv-linux-${target}"
    VERBATIM)
  add_custom_target(molv_linux_${target} ALL DEPENDS ${out})
  list(APPEND KORVAL_LINUX_EXTRACTORS ${out})
endforeach()
if(NOT KORVAL_CLANG OR NOT KORVAL_LLD)
  message(STATUS "Only molv-linux-${linux_native} built: clang++ or ld.lld missing")
endif()
# Installed beside the others, where korval looks for them.
set_property(GLOBAL APPEND PROPERTY KORVAL_EXTRACTORS ${KORVAL_LINUX_EXTRACTORS})
