# Project-wide warning set. Every target created after this include gets it.
add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
                    -Wcast-align -Woverloaded-virtual -Wimplicit-fallthrough)
if(MEVANA_WERROR)
  add_compile_options(-Werror)
endif()
