# The data core must stay free of Qt: its libraries are used by command-line
# tools, benchmarks and fuzzers on machines without it, and the hot paths
# must not pick up Qt types by accident. mevana_check_no_qt fails the
# configuration when a listed target links a Qt library, directly or through
# another target.

function(_mevana_collect_links target out_var)
  set(seen ${${out_var}})
  if(target IN_LIST seen)
    return()
  endif()
  list(APPEND seen ${target})
  if(TARGET ${target})
    get_target_property(aliased ${target} ALIASED_TARGET)
    if(aliased)
      _mevana_collect_links(${aliased} seen)
    endif()
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(links ${target} ${property})
      if(links)
        foreach(link IN LISTS links)
          # Generator expressions such as $<LINK_ONLY:x> are looked through.
          string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
          if(NOT link MATCHES "^\\$<")
            _mevana_collect_links(${link} seen)
          endif()
        endforeach()
      endif()
    endforeach()
  endif()
  set(${out_var} ${seen} PARENT_SCOPE)
endfunction()

function(mevana_check_no_qt)
  foreach(target IN LISTS ARGN)
    if(NOT TARGET ${target})
      message(FATAL_ERROR "mevana_check_no_qt: no target ${target}")
    endif()
    set(links "")
    _mevana_collect_links(${target} links)
    foreach(link IN LISTS links)
      if(link MATCHES "^Qt[0-9]*::" OR link MATCHES "(^|/)lib?Qt[0-9]")
        message(FATAL_ERROR
                "${target} belongs to the data core and must not link Qt, but it links ${link}")
      endif()
    endforeach()
  endforeach()
endfunction()
