# Library layers. A library links libraries of its own layer or of a lower
# one, never of a higher one, and the link graph has no cycle. Console
# programs (the programs under tools/) link no Qt Widgets, Qt Gui or OpenGL.
#
# The layer of a library follows from its folder, so a path tells what a file
# may include: the innermost folder named for a layer ("commands" or
# "...commands", "widgets", "dialogs", "panels") decides; otherwise the top
# folders do. A library states LAYER only where its folder alone would say
# something else, and the README explains why.

# Lowest first.
set(TESSARO_LAYERS core structure analysis application commands widgets dialogs window program)

# Folders whose name would say otherwise: the dialog framework sits with the
# input widgets, below the dialogs and panels that use it.
set(TESSARO_LAYER_EXCEPTIONS
  "^gui/dialogs(/|$)"        widgets)

# Folder names that give a layer wherever they stand, innermost first.
set(TESSARO_LAYER_FOLDER_NAMES
  "^[a-z]*commands$"         commands
  "^widgets$"                widgets
  "^(dialogs|panels)$"       dialogs)

# Top folders, tried in order: a regular expression over the folder relative
# to the source root, and the layer it gives.
set(TESSARO_LAYER_RULES
  "^core(/|$)"               core
  "^structure(/|$)"          structure
  "^(modules|generators|solverrun|tools)(/|$)" analysis
  "^app/core(/|$)"           application
  "^app/(macros|scripting)(/|$)" commands
  "^app/remote(/|$)"         commands
  "^gui/mainwindow(/|$)"     window
  "^(gui|view)(/|$)"         widgets
  "^(app/main|fuzz)(/|$)"    program)

# FATAL stops the configuration at the first check that fails; WARNING lists
# every offending pair and goes on.
set(TESSARO_LAYER_CHECK "FATAL" CACHE STRING "What a broken layer rule does: FATAL or WARNING")
set_property(CACHE TESSARO_LAYER_CHECK PROPERTY STRINGS FATAL WARNING)

set(_TESSARO_FORBIDDEN_IN_CONSOLE "^Qt[56]?::(Widgets|Gui|OpenGL|OpenGLWidgets)$")

# The first pair of the list whose pattern matches the text, or nothing.
function(_tessaro_match_rules text rules out)
  set(${out} "" PARENT_SCOPE)
  list(LENGTH rules n)
  math(EXPR last "${n} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET rules ${i} pattern)
    list(GET rules ${j} layer)
    if(text MATCHES "${pattern}")
      set(${out} ${layer} PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

function(tessaro_layer_of_folder folder out)
  file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${folder}")
  _tessaro_match_rules("${rel}" "${TESSARO_LAYER_EXCEPTIONS}" layer)
  if(NOT layer)
    string(REPLACE "/" ";" components "${rel}")
    list(REVERSE components)
    foreach(component IN LISTS components)
      _tessaro_match_rules("${component}" "${TESSARO_LAYER_FOLDER_NAMES}" layer)
      if(layer)
        break()
      endif()
    endforeach()
  endif()
  if(NOT layer)
    _tessaro_match_rules("${rel}" "${TESSARO_LAYER_RULES}" layer)
  endif()
  if(NOT layer)
    message(FATAL_ERROR "No layer for the folder '${rel}': add a folder rule to cmake/Layers.cmake or give LAYER.")
  endif()
  set(${out} ${layer} PARENT_SCOPE)
endfunction()

function(_tessaro_layer_rank layer out)
  list(FIND TESSARO_LAYERS "${layer}" rank)
  if(rank LESS 0)
    message(FATAL_ERROR "Unknown layer '${layer}' (known: ${TESSARO_LAYERS}).")
  endif()
  set(${out} ${rank} PARENT_SCOPE)
endfunction()

# Records a library or program for the check at the end of the configuration.
# kind: LIBRARY, PROGRAM or CONSOLE (a program that must stay free of widgets).
function(_tessaro_register_layer target kind layer)
  if(NOT layer)
    tessaro_layer_of_folder("${CMAKE_CURRENT_SOURCE_DIR}" layer)
  endif()
  _tessaro_layer_rank(${layer} rank)
  set_target_properties(${target} PROPERTIES TESSARO_LAYER ${layer} TESSARO_KIND ${kind})
  set_property(GLOBAL APPEND PROPERTY TESSARO_LAYERED_TARGETS ${target})
endfunction()

function(_tessaro_layer_report text)
  if(TESSARO_LAYER_CHECK STREQUAL "WARNING")
    message(WARNING "${text}")
    set_property(GLOBAL APPEND PROPERTY TESSARO_LAYER_FAULTS "${text}")
  else()
    message(FATAL_ERROR "${text}")
  endif()
endfunction()

# The targets a target links directly, generator expressions around a
# target name taken off.
function(_tessaro_direct_links target out)
  get_target_property(links ${target} LINK_LIBRARIES)
  if(NOT links)
    set(links "")
  endif()
  set(result "")
  foreach(l IN LISTS links)
    if(l MATCHES "^\\$<LINK_LIBRARY:[^,]+,(.+)>$")
      set(l "${CMAKE_MATCH_1}")
    elseif(l MATCHES "^\\$<")
      continue()
    endif()
    list(APPEND result "${l}")
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# Depth-first walk for cycles among the layered libraries; a global property
# holds each node's state (1 on the path, 2 done).
function(_tessaro_cycle_walk node path)
  set_property(GLOBAL PROPERTY _tessaro_state_${node} 1)
  _tessaro_direct_links(${node} links)
  foreach(dep IN LISTS links)
    if(NOT TARGET ${dep})
      continue()
    endif()
    get_target_property(kind ${dep} TESSARO_KIND)
    if(NOT kind STREQUAL "LIBRARY")
      continue()
    endif()
    get_property(state GLOBAL PROPERTY _tessaro_state_${dep})
    if(state EQUAL 1)
      string(REPLACE ";" " -> " shown "${path};${dep}")
      _tessaro_layer_report("Library cycle: ${shown}")
    elseif(NOT state)
      _tessaro_cycle_walk(${dep} "${path};${dep}")
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY _tessaro_state_${node} 2)
endfunction()

# Every target a target links, directly or through others.
function(_tessaro_all_links target out)
  set(seen "")
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo t)
    if(NOT TARGET ${t})
      continue()
    endif()
    _tessaro_direct_links(${t} links)
    get_target_property(iface ${t} INTERFACE_LINK_LIBRARIES)
    if(iface)
      foreach(l IN LISTS iface)
        if(l MATCHES "^\\$<LINK_ONLY:(.+)>$")
          set(l "${CMAKE_MATCH_1}")
        elseif(l MATCHES "^\\$<")
          continue()
        endif()
        list(APPEND links "${l}")
      endforeach()
    endif()
    foreach(l IN LISTS links)
      if(NOT l IN_LIST seen)
        list(APPEND seen "${l}")
        list(APPEND todo "${l}")
      endif()
    endforeach()
  endwhile()
  set(${out} "${seen}" PARENT_SCOPE)
endfunction()

# Called once, after every folder has been added.
function(tessaro_check_layers)
  get_property(targets GLOBAL PROPERTY TESSARO_LAYERED_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(layer ${t} TESSARO_LAYER)
    get_target_property(kind ${t} TESSARO_KIND)
    _tessaro_layer_rank(${layer} rank)
    _tessaro_direct_links(${t} links)
    foreach(dep IN LISTS links)
      if(NOT TARGET ${dep})
        continue()
      endif()
      get_target_property(dep_layer ${dep} TESSARO_LAYER)
      if(NOT dep_layer)
        continue()
      endif()
      _tessaro_layer_rank(${dep_layer} dep_rank)
      if(dep_rank GREATER rank)
        _tessaro_layer_report(
          "Layer violation: ${t} (layer ${layer}) links ${dep} (layer ${dep_layer}), a higher layer.")
      endif()
    endforeach()
    if(kind STREQUAL "CONSOLE")
      _tessaro_all_links(${t} all)
      foreach(dep IN LISTS all)
        if(dep MATCHES "${_TESSARO_FORBIDDEN_IN_CONSOLE}")
          _tessaro_layer_report("Console program ${t} links ${dep}, which console programs never link.")
        endif()
      endforeach()
    endif()
  endforeach()
  foreach(t IN LISTS targets)
    get_target_property(kind ${t} TESSARO_KIND)
    get_property(state GLOBAL PROPERTY _tessaro_state_${t})
    if(kind STREQUAL "LIBRARY" AND NOT state)
      _tessaro_cycle_walk(${t} ${t})
    endif()
  endforeach()
  get_property(faults GLOBAL PROPERTY TESSARO_LAYER_FAULTS)
  list(LENGTH faults count)
  if(count GREATER 0)
    message(WARNING "${count} layer fault(s); TESSARO_LAYER_CHECK=FATAL refuses this tree.")
  endif()
endfunction()
