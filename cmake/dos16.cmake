# The real-mode DOS build of the extractor: MOLV.EXE beside molv, from the
# same core sources, with clang++ -m16 and ld.lld. Skipped when either is
# missing. Our own start-up file, linker script and MZ-header tool make the
# executable; no DOS runtime is involved.

find_program(KORVAL_DOS_CXX NAMES clang++ clang++-14)
find_program(KORVAL_DOS_LD NAMES ld.lld ld.lld-14)
find_program(KORVAL_OBJDUMP NAMES objdump)

# The MZ-header tool is a host program and is built in any case.
add_executable(mzexe tools/mzexe.cpp)
target_compile_options(mzexe PRIVATE ${KORVAL_WARNINGS})

if(NOT KORVAL_DOS_CXX OR NOT KORVAL_DOS_LD OR NOT KORVAL_OBJDUMP)
  message(STATUS "MOLV.EXE not built: clang++, ld.lld or objdump missing")
  return()
endif()

set(KORVAL_DOS_EXE ${CMAKE_BINARY_DIR}/MOLV.EXE)
set(dos_dir ${CMAKE_BINARY_DIR}/dos16)

# 32-bit code with size prefixes for a 386 in real mode. -march=i386 keeps
# CMOV and the like out; GS is ours, so no stack protector; -mno-80387 turns
# any floating point into a link error; regparm saves bytes at every call.
set(dos_flags
  -m16 -march=i386 -Oz -std=c++20 -ffreestanding -nostdlib -fno-exceptions -fno-rtti
  -fno-pic -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-threadsafe-statics
  -fno-stack-protector -fcf-protection=none -fomit-frame-pointer
  -mno-mmx -mno-sse -mno-80387 -mregparm=3 -mstack-alignment=4
  -ffunction-sections -fdata-sections
  -DKORVAL_DOS16 ${KORVAL_WARNINGS} -I${CMAKE_SOURCE_DIR}/src)

set(dos_sources ${molv_dos_sources} src/dos/dos16/dos16.cpp src/dos/dos16/runtime.cpp)

korval_compile_objects(dos_objects ${dos_dir} ${KORVAL_DOS_CXX} DOS
  FLAGS ${dos_flags} SOURCES ${dos_sources})

# Assembly: start-up and the gate to DOS first in the image, then the decoder.
set(asm_objects)
foreach(name start decode_chunk)
  set(obj ${dos_dir}/${name}.o)
  add_custom_command(OUTPUT ${obj}
    COMMAND ${KORVAL_DOS_CXX} -m16 -c ${CMAKE_SOURCE_DIR}/src/dos/dos16/${name}.S -o ${obj}
    DEPENDS ${CMAKE_SOURCE_DIR}/src/dos/dos16/${name}.S
    VERBATIM)
  list(APPEND asm_objects ${obj})
endforeach()

set(dos_script ${CMAKE_SOURCE_DIR}/src/dos/dos16/molv.ld)
set(dos_elf ${dos_dir}/molv16.elf)
add_custom_command(OUTPUT ${dos_elf}
  COMMAND ${KORVAL_DOS_LD} -m elf_i386 -T ${dos_script} --gc-sections -o ${dos_elf}
          ${asm_objects} ${dos_objects}
  DEPENDS ${asm_objects} ${dos_objects} ${dos_script}
  COMMENT "Linking the DOS image"
  VERBATIM)

# The image is refused when it holds an instruction a 386 lacks.
set(dos_checked ${dos_dir}/molv16.checked)
add_custom_command(OUTPUT ${dos_checked}
  COMMAND ${CMAKE_SOURCE_DIR}/tools/check_386.sh ${KORVAL_OBJDUMP} ${dos_elf}
  COMMAND ${CMAKE_COMMAND} -E touch ${dos_checked}
  DEPENDS ${dos_elf} ${CMAKE_SOURCE_DIR}/tools/check_386.sh
  COMMENT "Checking the DOS image for instructions newer than the 386"
  VERBATIM)

add_custom_command(OUTPUT ${KORVAL_DOS_EXE}
  COMMAND mzexe ${dos_elf} ${KORVAL_DOS_EXE}
  DEPENDS mzexe ${dos_elf} ${dos_checked}
  COMMENT "Writing MOLV.EXE"
  VERBATIM)

add_custom_target(molv_dos ALL DEPENDS ${KORVAL_DOS_EXE})
# Installed in lib/korval/ with every other extractor the build makes.
set_property(GLOBAL APPEND PROPERTY KORVAL_EXTRACTORS ${KORVAL_DOS_EXE})

# For the tests: the same image with a start-up that reads the flags back as
# an 8086 or a 286 would, since DOSBox emulates neither; it must stop at
# once with its one line.
if(KORVAL_TESTS)
  set(KORVAL_DOS_OLDER_EXES)
  set(decode_object ${dos_dir}/decode_chunk.o)
  foreach(cpu 8086 286)
    set(start_object ${dos_dir}/start_${cpu}.o)
    add_custom_command(OUTPUT ${start_object}
      COMMAND ${KORVAL_DOS_CXX} -m16 -DKORVAL_PRETEND_${cpu} -c
              ${CMAKE_SOURCE_DIR}/src/dos/dos16/start.S -o ${start_object}
      DEPENDS ${CMAKE_SOURCE_DIR}/src/dos/dos16/start.S
      VERBATIM)
    set(older_elf ${dos_dir}/molv16_${cpu}.elf)
    set(older_exe ${dos_dir}/MOLV${cpu}.EXE)
    add_custom_command(OUTPUT ${older_exe}
      COMMAND ${KORVAL_DOS_LD} -m elf_i386 -T ${dos_script} --gc-sections -o ${older_elf}
              ${start_object} ${decode_object} ${dos_objects}
      COMMAND mzexe ${older_elf} ${older_exe}
      DEPENDS mzexe ${start_object} ${decode_object} ${dos_objects} ${dos_script}
      COMMENT "Writing MOLV.EXE as an ${cpu} runs it"
      VERBATIM)
    list(APPEND KORVAL_DOS_OLDER_EXES ${older_exe})
  endforeach()
  add_custom_target(molv_dos_older ALL DEPENDS ${KORVAL_DOS_OLDER_EXES})
endif()
