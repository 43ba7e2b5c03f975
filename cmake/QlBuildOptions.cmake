# Warnings and sanitizers for every target of the project.
set(QL_SANITIZER "" CACHE STRING "Sanitizers to build with: empty, 'address,undefined[,float-cast-overflow]' or 'thread'")

add_compile_options(-Wall -Wextra)

if(QL_SANITIZER)
  add_compile_options(-fsanitize=${QL_SANITIZER} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=${QL_SANITIZER})
endif()

# Fuzz builds instrument everything for libFuzzer's coverage feedback.
if(QL_BUILD_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
