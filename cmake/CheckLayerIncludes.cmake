# Fails when a source of a portable layer includes a header of a platform: Qt, X11, Linux kernel
# interfaces, udev, or our own platform ports. With OWN set, the layer is the platform folder of
# that name: it may use its system's headers, but no other platform folder's (they are put
# together in src/entry only). Run by the build before the layer compiles.
#   cmake -DLAYER=name [-DOWN=folder] -DFILES="a.cpp|b.h" -DSTAMP=file -P CheckLayerIncludes.cmake
if(OWN)
  set(others qt linux x11 atspi wayland sim)
  list(REMOVE_ITEM others ${OWN})
  string(REPLACE ";" "|" others "${others}")
  set(forbidden "\"platform/(${others})/")
  set(what "headers of other platform folders")
else()
  set(forbidden
    "<Q[A-Za-z]*>" "<Qt[A-Za-z]*/" "<X11/" "<linux/" "<libudev.h>" "<libevdev/" "<atspi/" "<dbus/"
    "<wayland-" "<xkbcommon/"
    "\"platform/(qt|linux|x11|atspi|wayland)/")
  set(what "platform headers")
endif()
string(REPLACE "|" ";" FILES "${FILES}")
set(faults "")
foreach(file IN LISTS FILES)
  file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS includes)
    foreach(pattern IN LISTS forbidden)
      if(line MATCHES "include[ \t]*${pattern}")
        string(APPEND faults "\n  ${file}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "The ${LAYER} layer must stay free of ${what}:${faults}")
endif()
file(TOUCH "${STAMP}")
