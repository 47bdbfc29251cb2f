# GoogleTest, Google Benchmark and OpenCV are installed, never vendored.
if(KESTROVA_HOST)
  find_package(GTest REQUIRED)
  find_package(benchmark REQUIRED)
  find_package(OpenCV REQUIRED COMPONENTS core imgproc)
else()
  # Debian ships GoogleTest as sources; build them with the cross compiler.
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()
if(KESTROVA_WIN64)
  # OpenCV core+imgproc built once per machine by tools/setup.sh.
  set(KESTROVA_OPENCV_CACHE "$ENV{OPENCV_MINGW_CACHE}")
  if(NOT KESTROVA_OPENCV_CACHE)
    set(KESTROVA_OPENCV_CACHE /var/cache/kestrova/opencv-mingw64)
  endif()
  find_package(OpenCV REQUIRED COMPONENTS core imgproc
               PATHS ${KESTROVA_OPENCV_CACHE} NO_DEFAULT_PATH CMAKE_FIND_ROOT_PATH_BOTH)
endif()
