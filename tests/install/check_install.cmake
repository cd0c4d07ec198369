# cmake -DBUILD_DIR=... -DTEMPLATES=a.bmp,b.bmp,... -P check_install.cmake
set(prefix "${BUILD_DIR}/install-check")
file(REMOVE_RECURSE "${prefix}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${err}")
endif()

set(expected
  bin/lumisona
  lib/lumisona/lumisona-cli
  lib/lumisona/lumisona-window
  share/lumisona/instlst.txt
  share/lumisona/drmlst.txt
  share/lumisona/Blast.wav
  share/lumisona/help/ayuda.htm
  share/applications/lumisona.desktop
  share/metainfo/io.github.lumisona.Lumisona.metainfo.xml
  share/man/man1/lumisona.1
  share/icons/hicolor/scalable/apps/lumisona.svg)
foreach(size 16 32 48 64 128 256)
  list(APPEND expected share/icons/hicolor/${size}x${size}/apps/lumisona.png)
endforeach()
foreach(f ${expected})
  if(NOT EXISTS "${prefix}/${f}")
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()

# The template pictures a new score starts from, beside the program's other data, every
# one a 24-bit bitmap.
string(REPLACE "," ";" templates "${TEMPLATES}")
list(LENGTH templates count)
if(count LESS 12)
  message(FATAL_ERROR "the build lists ${count} templates, not 12 or more")
endif()
foreach(f ${templates})
  set(path "${prefix}/share/lumisona/Plantillas/${f}")
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "not installed: share/lumisona/Plantillas/${f}")
  endif()
  file(READ "${path}" head LIMIT 30 HEX)
  if(NOT head MATCHES "^424d" OR NOT head MATCHES "1800$")
    message(FATAL_ERROR "the template ${f} is not a 24-bit bitmap")
  endif()
endforeach()

# The desktop entry names the program, its icon, its categories and the files it opens.
file(READ "${prefix}/share/applications/lumisona.desktop" entry)
foreach(line "Exec=lumisona %f" "Icon=lumisona" "Categories=AudioVideo;Audio;Midi;" "MimeType=audio/midi;audio/x-midi;image/bmp;image/png;image/vnd.microsoft.icon;image/x-icon;image/emf;image/x-emf;image/wmf;image/x-wmf;"
             "Name[es]=Lumisona")
  string(FIND "${entry}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the desktop entry lacks ${line}")
  endif()
endforeach()

# The installed program runs and finds its data beside it.
execute_process(COMMAND "${prefix}/bin/lumisona" --version OUTPUT_VARIABLE version RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT version MATCHES "Lumisona")
  message(FATAL_ERROR "the installed program does not run: ${rc} ${version}")
endif()

# The program hands over from the installed entry: a conversion of a picture into MIDI.
file(WRITE "${prefix}/uno.bmp" "")
execute_process(COMMAND "${prefix}/bin/lumisona" -o "${prefix}/uno.mid" "${prefix}/uno.bmp"
                RESULT_VARIABLE rc ERROR_VARIABLE said)
if(rc EQUAL 0 OR NOT said MATCHES "uno.bmp")
  message(FATAL_ERROR "the installed conversion did not read its input: ${rc} ${said}")
endif()

# The entry loads no library of the program's own, and a conversion into MIDI or a picture
# no window or synthesizer library: a batch of conversions pays for the model alone.
find_program(READELF readelf REQUIRED)
foreach(check "bin/lumisona|libQt6|libfluidsynth"
              "lib/lumisona/lumisona-cli|libQt6Widgets|libQt6Multimedia|libQt6PrintSupport|libfluidsynth|libjack")
  string(REPLACE "|" ";" check "${check}")
  list(POP_FRONT check binary)
  execute_process(COMMAND "${READELF}" -d "${prefix}/${binary}" OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
  # The entry may be linked whole: no dynamic section, nothing loaded.
  if(NOT rc EQUAL 0 OR NOT dynamic MATCHES "NEEDED|no dynamic section")
    message(FATAL_ERROR "readelf could not read ${binary}")
  endif()
  foreach(library ${check})
    if(dynamic MATCHES "NEEDED[^\n]*${library}")
      message(FATAL_ERROR "${binary} loads ${library}")
    endif()
  endforeach()
endforeach()

find_program(APPSTREAMCLI appstreamcli)
if(APPSTREAMCLI)
  execute_process(COMMAND "${APPSTREAMCLI}" validate --no-net
                          "${prefix}/share/metainfo/io.github.lumisona.Lumisona.metainfo.xml"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "appstreamcli validate: ${out}")
  endif()
endif()
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
if(DESKTOP_FILE_VALIDATE)
  execute_process(COMMAND "${DESKTOP_FILE_VALIDATE}" "${prefix}/share/applications/lumisona.desktop"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "desktop-file-validate: ${out}")
  endif()
endif()
# Installing tells the desktop of the file types the entry opens, when its tool is there.
find_program(UPDATE_DESKTOP_DATABASE update-desktop-database)
if(UPDATE_DESKTOP_DATABASE)
  file(READ "${prefix}/share/applications/mimeinfo.cache" cache)
  if(NOT cache MATCHES "image/png=[^\n]*lumisona.desktop")
    message(FATAL_ERROR "the desktop database was not refreshed: ${cache}")
  endif()
endif()
file(REMOVE_RECURSE "${prefix}")
