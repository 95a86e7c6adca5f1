# The extractors for other systems and processors are compiled by a compiler
# of their own, outside CMake's languages: one rule an object, with its
# dependencies read from the compiler's depfile.

# Compiles each of SOURCES (relative to the source tree) with COMPILER and
# FLAGS into DIR, each object named for its folder and file (front/console.cpp
# and windows/console.cpp apart), and leaves the objects' paths in OUT.
function(korval_compile_objects out dir compiler what)
  cmake_parse_arguments(PARSE_ARGV 4 arg "" "" "FLAGS;SOURCES")
  file(MAKE_DIRECTORY ${dir})
  set(objects)
  foreach(src IN LISTS arg_SOURCES)
    string(REGEX REPLACE "^src/|\\.cpp$" "" name ${src})
    string(REPLACE "/" "_" name ${name})
    set(obj ${dir}/${name}.o)
    add_custom_command(OUTPUT ${obj}
      COMMAND ${compiler} ${arg_FLAGS} -MD -MF ${obj}.d -c ${PROJECT_SOURCE_DIR}/${src} -o ${obj}
      DEPENDS ${PROJECT_SOURCE_DIR}/${src}
      DEPFILE ${obj}.d
      COMMENT "Compiling ${src} for ${what}"
      VERBATIM)
    list(APPEND objects ${obj})
  endforeach()
  set(${out} ${objects} PARENT_SCOPE)
endfunction()
