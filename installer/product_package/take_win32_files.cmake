# cmake -DFROM=DIR -DTO=DIR -P take_win32_files.cmake: copies the win32 tree's shipped files
# that the product package carries, each only when it changed (Brivane.dll as Brivane32.dll).
foreach(pair "Ondralt.exe|Ondralt.exe" "Brivane.dll|Brivane32.dll" "Perivox.exe|Perivox.exe")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 from)
  list(GET pair 1 to)
  if(NOT EXISTS "${FROM}/${from}")
    message(FATAL_ERROR "${FROM}/${from} is missing: the product carries the 32-bit programs, so build the "
                        "win32 tree first (cmake --preset win32 && cmake --build --preset win32)")
  endif()
  file(COPY_FILE "${FROM}/${from}" "${TO}/${to}" ONLY_IF_DIFFERENT)
endforeach()
