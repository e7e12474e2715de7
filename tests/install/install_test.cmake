# Installs the build tree into a fresh prefix, builds the outside host
# against it with find_package(xwdfilter), and runs that host and the
# installed xwdtool.
# cmake -DBUILD_DIR=... -DWORK_DIR=... -DHOST_SOURCE=... -DGENERATOR=...
#       -DC_COMPILER=... -DCXX_COMPILER=... -DEXTRA_FLAGS=... -P install_test.cmake
foreach(name BUILD_DIR WORK_DIR HOST_SOURCE GENERATOR C_COMPILER CXX_COMPILER)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "install test: ${name} not given")
  endif()
endforeach()

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "install test: ${what} failed (${result})\n${out}\n${err}")
  endif()
  message(STATUS "${what}: ${out}")
endfunction()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

run("install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(installed lib/libxwdfilter.so lib/libxwdhost.so lib/libxwdpicture.so lib/libxwdloader.a
        include/xwdfilter/xwdfilter.h include/xwdfilter/host_records.h
        include/xwdhost/host_kernel_reference.h include/xwdhost/module_loader.h
        include/xwdhost/load_scope.h include/xwdpicture/pixel_description.h
        include/xwdpicture/picture.h include/xwdpicture/picture_status.h
        lib/cmake/xwdfilter/xwdfilterConfig.cmake)
  if(NOT EXISTS ${prefix}/${installed})
    message(FATAL_ERROR "install test: ${installed} was not installed")
  endif()
endforeach()

set(flags "${EXTRA_FLAGS}")
run("configure the outside host" ${CMAKE_COMMAND} -S ${HOST_SOURCE} -B ${WORK_DIR}/build
    -G ${GENERATOR} -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_C_COMPILER=${C_COMPILER}
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER} "-DCMAKE_C_FLAGS=${flags}" "-DCMAKE_CXX_FLAGS=${flags}"
    "-DCMAKE_EXE_LINKER_FLAGS=${flags}")
run("build the outside host" ${CMAKE_COMMAND} --build ${WORK_DIR}/build)
run("run the outside host" ${WORK_DIR}/build/outside_host ${WORK_DIR}/sample.xwd)

# The installed tool finds its host kernel and module from bin/.
if(EXISTS ${prefix}/bin/xwdtool)
  run("installed xwdtool" ${prefix}/bin/xwdtool info ${WORK_DIR}/sample.xwd)
endif()

# The tool's man page and bash completion, and the pkg-config file, with
# which a host built without CMake compiles and finds the module.
foreach(installed share/man/man1/xwdtool.1 share/bash-completion/completions/xwdtool
        lib/pkgconfig/xwdfilter.pc)
  if(NOT EXISTS ${prefix}/${installed})
    message(FATAL_ERROR "install test: ${installed} was not installed")
  endif()
endforeach()
find_program(PKG_CONFIG_COMMAND pkg-config)
if(PKG_CONFIG_COMMAND)
  set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
  execute_process(COMMAND ${PKG_CONFIG_COMMAND} --cflags --libs xwdfilter
                  RESULT_VARIABLE result OUTPUT_VARIABLE pc_flags OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${PKG_CONFIG_COMMAND} --variable=module xwdfilter
                  OUTPUT_VARIABLE pc_module OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT result EQUAL 0 OR NOT EXISTS "${pc_module}")
    message(FATAL_ERROR "install test: pkg-config gave '${pc_flags}' and module '${pc_module}'")
  endif()
  separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
  separate_arguments(extra UNIX_COMMAND "${EXTRA_FLAGS}")
  run("build the outside host with pkg-config" ${C_COMPILER} ${extra}
      -DXWDFILTER_MODULE_PATH="${pc_module}" ${HOST_SOURCE}/main.c ${pc_flags}
      -Wl,-rpath,${prefix}/lib -o ${WORK_DIR}/outside_host_pc)
  run("run the outside host built with pkg-config" ${WORK_DIR}/outside_host_pc
      ${WORK_DIR}/sample_pc.xwd)
endif()
