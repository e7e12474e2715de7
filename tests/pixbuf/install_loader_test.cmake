# Installs the build tree into a fresh prefix and makes thumbnails of the
# sample files with gdk-pixbuf-thumbnailer through the installed loader alone:
# it must find the installed module and host kernel from its own folder.
# cmake -DBUILD_DIR=... -DWORK_DIR=... -DLOADER_DIR=... -DQUERY_LOADERS=...
#       -DSAMPLES=... [-DPRELOAD=...] -P install_loader_test.cmake
foreach(name BUILD_DIR WORK_DIR LOADER_DIR QUERY_LOADERS SAMPLES)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "loader install test: ${name} not given")
  endif()
endforeach()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "loader install test: install failed (${result})\n${err}")
endif()
set(loader ${prefix}/${LOADER_DIR}/libpixbufloader-xwd.so)
foreach(installed ${loader} ${prefix}/share/mime/packages/x-xwindowdump.xml)
  if(NOT EXISTS ${installed})
    message(FATAL_ERROR "loader install test: ${installed} was not installed")
  endif()
endforeach()

# An instrumented loader opens in an uninstrumented program only after the
# sanitizer's runtime.
set(environment GDK_PIXBUF_MODULE_FILE=${WORK_DIR}/loaders.cache)
if(PRELOAD)
  list(APPEND environment LD_PRELOAD=${PRELOAD} ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${environment} ${QUERY_LOADERS} ${loader}
                OUTPUT_FILE ${WORK_DIR}/loaders.cache RESULT_VARIABLE result ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "loader install test: gdk-pixbuf-query-loaders failed (${result})\n${err}")
endif()
file(GLOB samples ${SAMPLES}/*.xwd)
foreach(sample ${samples})
  get_filename_component(name ${sample} NAME_WE)
  set(thumbnail ${WORK_DIR}/${name}.png)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${environment}
                  gdk-pixbuf-thumbnailer -s 32 ${sample} ${thumbnail}
                  RESULT_VARIABLE result ERROR_VARIABLE err)
  if(NOT result EQUAL 0 OR NOT EXISTS ${thumbnail})
    message(FATAL_ERROR "loader install test: no thumbnail of ${name} (${result})\n${err}")
  endif()
  message(STATUS "thumbnail of ${name} through the installed loader")
endforeach()
