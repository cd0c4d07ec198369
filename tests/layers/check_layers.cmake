cmake_minimum_required(VERSION 3.25)

# The layers of the program, checked on every test run:
#  - a model library includes only from its own folder and from folders below it;
#  - no model file includes a Qt Widgets header;
#  - only the MIDI system's backends and its factory include the backends' headers;
#  - no model library links Qt Widgets, the windows or the backends, not even indirectly;
#  - every source file's code is in its subsystem's namespace.
# Windows (the view/ folders, src/ui and src/app) sit above every model and are not checked.
#
# Called with SOURCE_DIR, WIDGETS_DIR (Qt Widgets' include folder) and LINKS (a file of
# "target: libraries" lines written at configure time).

# Rank of each model folder: a folder may include from folders of a lower rank.
set(rank_core 0)
set(rank_colour 1)
set(rank_midi/system 1)
set(rank_canvas 2)
set(rank_midi 2)
set(rank_events 3)
set(rank_pictures 3)
set(rank_smf 4)
set(rank_draw 4)
set(rank_playback 4)
set(rank_score 5)
set(model_folders core colour midi/system canvas midi events pictures smf draw playback score)
set(backend_folders midi/system/fluidsynth midi/system/rtmidi midi/system/platform)

file(GLOB widget_headers RELATIVE ${WIDGETS_DIR} ${WIDGETS_DIR}/Q*)
set(problems "")

foreach(folder ${model_folders})
  file(GLOB files ${SOURCE_DIR}/src/${folder}/*.h ${SOURCE_DIR}/src/${folder}/*.cpp)
  foreach(file ${files})
    file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
    get_filename_component(name ${file} NAME)
    file(STRINGS ${file} includes REGEX "^#include [\"<]")
    foreach(line ${includes})
      if(line MATCHES "^#include \"([^\"]+)/[^/\"]+\"")
        set(from ${CMAKE_MATCH_1})
        if(from STREQUAL folder)
          continue()
        endif()
        if(from MATCHES "^midi/system/(fluidsynth|rtmidi|platform|test)$")
          if(NOT (folder STREQUAL "midi/system" AND name MATCHES "^MidiSystemFactory"))
            string(APPEND problems "${shown} includes a backend: ${line}\n")
          endif()
          continue()
        endif()
        if(NOT DEFINED rank_${from})
          string(APPEND problems "${shown} includes from outside the models: ${line}\n")
        elseif(NOT rank_${from} LESS rank_${folder})
          string(APPEND problems "${shown} (${folder}) includes from a folder not below it: ${line}\n")
        endif()
      elseif(line MATCHES "^#include <(Q[A-Za-z]+)>")
        list(FIND widget_headers ${CMAKE_MATCH_1} widget)
        if(widget GREATER -1)
          string(APPEND problems "${shown} includes Qt Widgets: ${line}\n")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

# Links: every model library, through everything it links.
file(STRINGS ${LINKS} link_lines)
foreach(line ${link_lines})
  string(REGEX REPLACE "^([^:]+): .*" "\\1" target "${line}")
  string(REGEX REPLACE "^[^:]+: ?" "" libraries "${line}")
  set(links_${target} ${libraries})
endforeach()
set(forbidden Qt6::Widgets Qt6::MultimediaWidgets Qt6::PrintSupport lumisona_windows lumisona_ui
  lumisona_midi_backends PkgConfig::FLUIDSYNTH PkgConfig::RTMIDI)
set(models lumisona_core lumisona_colour lumisona_canvas lumisona_midi_system lumisona_midi lumisona_events
  lumisona_pictures lumisona_smf lumisona_draw lumisona_playback lumisona_score)
foreach(model ${models})
  set(pending ${model})
  set(seen "")
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    if(current IN_LIST forbidden)
      string(APPEND problems "${model} links ${current}\n")
    endif()
    if(DEFINED links_${current})
      list(APPEND pending ${links_${current}})
    endif()
  endwhile()
endforeach()

# Namespaces: every source file puts its code in its subsystem's namespace, named as the
# folder under src/ (the MIDI vocabulary of core is the midi namespace, and main() is global).
file(GLOB_RECURSE sources ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp)
foreach(file ${sources})
  file(RELATIVE_PATH shown ${SOURCE_DIR}/src ${file})
  string(REGEX REPLACE "/.*" "" subsystem "${shown}")
  set(expected "namespace lumisona::${subsystem} {")
  if(shown STREQUAL "core/MidiVocabulary.h")
    set(expected "namespace lumisona::midi {")
  endif()
  file(READ ${file} text)
  string(FIND "${text}" "${expected}" at)
  if(at EQUAL -1)
    string(APPEND problems "src/${shown} does not open ${expected}\n")
  endif()
endforeach()

if(problems)
  message(FATAL_ERROR "Layers crossed:\n${problems}")
endif()
message(STATUS "Every model library keeps to its layer.")
