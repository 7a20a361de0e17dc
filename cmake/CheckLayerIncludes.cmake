# Fails when a source of a portable layer includes a header of a platform: Qt, X11, Linux kernel
# interfaces, udev, or our own platform ports. Run by the build before the layer compiles.
#   cmake -DLAYER=name -DFILES="a.cpp|b.h" -DSTAMP=file -P CheckLayerIncludes.cmake
set(forbidden
  "<Q[A-Za-z]*>" "<Qt[A-Za-z]*/" "<X11/" "<linux/" "<libudev.h>" "<libevdev/" "<atspi/" "<dbus/"
  "\"platform/(qt|linux|x11|atspi)/")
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
  message(FATAL_ERROR "The ${LAYER} layer must stay free of platform headers:${faults}")
endif()
file(TOUCH "${STAMP}")
