# Installs the package of package.json (DOSBox-X for WebAssembly) into
# DEST/node_modules with npm, run by the build. Never fails the build: without
# npm or the registry the DOSBox-X tests skip (fail in CI) and name the log.
#   cmake -DNPM=... -DSOURCE=<tests/dosboxx> -DDEST=<build/dosboxx> -P install_emulators.cmake
file(MAKE_DIRECTORY ${DEST})
configure_file(${SOURCE}/package.json ${DEST}/package.json COPYONLY)
set(log ${DEST}/npm-install.log)
if(NOT NPM)
  file(WRITE ${log} "npm was not found when the build was configured\n")
  message(WARNING "npm not found: the DOSBox-X tests will skip (apt-get install npm)")
  return()
endif()
execute_process(
  COMMAND ${NPM} install --no-package-lock --no-audit --no-fund --ignore-scripts --fetch-retries=1
  WORKING_DIRECTORY ${DEST}
  RESULT_VARIABLE rc
  OUTPUT_FILE ${log}
  ERROR_FILE ${log}.err
  TIMEOUT 300)
if(NOT rc EQUAL 0)
  message(WARNING "npm install in ${DEST} failed (${rc}); see ${log}.err. The DOSBox-X tests will skip")
  return()
endif()
file(TOUCH ${DEST}/installed.stamp)
