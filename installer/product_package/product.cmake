# The scanner package that ships inside Perivox, made with wixl (plus the edits wixl cannot
# express) from what ships: the 64-bit libraries of this tree and the 32-bit settings utility
# and scanner library of the win32 tree (KESTROVA_WIN32_BIN, built before this one). The
# shipped 32-bit Perivox is packed around it by its own pack mode under Wine; on a machine that
# cannot run 32-bit code, by the x64 pack tool running the same pack code on it
# (pack_setup.sh). The x64 twin is packed around the same package, for the install tests on
# such machines. An older package of the same source (0.9.0, its own product code) serves the
# update test.
# Output: bin/product/{product.msi,product_old.msi,KestrovaSetup.exe,KestrovaSetupOld.exe} and
# bin/product/x64/ the same two programs packed from the x64 twin.
set(PERIVOX_PRODUCT_DIR ${CMAKE_BINARY_DIR}/bin/product)
set(_win32 ${CMAKE_CURRENT_BINARY_DIR}/product_win32)
file(MAKE_DIRECTORY ${PERIVOX_PRODUCT_DIR} ${PERIVOX_PRODUCT_DIR}/x64 ${_win32})

# The 32-bit files, copied only when they changed, so that the package is remade only then; a
# missing one stops the build saying which tree to build first.
set(_win32_files ${_win32}/Ondralt.exe ${_win32}/Brivane32.dll ${_win32}/Perivox.exe)
add_custom_target(perivox_win32_deliverables
  COMMAND ${CMAKE_COMMAND} -DFROM=${KESTROVA_WIN32_BIN} -DTO=${_win32}
          -P ${CMAKE_CURRENT_LIST_DIR}/take_win32_files.cmake
  BYPRODUCTS ${_win32_files}
  COMMENT "Taking the 32-bit deliverables from ${KESTROVA_WIN32_BIN}"
  VERBATIM)

set(_condition "UPDATE `Component` SET `Condition`='INSTALLDESKTOPSHORTCUT=\"1\"' WHERE `Component`='DesktopShortcut'")
set(_remove_old "INSERT INTO `InstallExecuteSequence` (`Action`, `Condition`, `Sequence`) VALUES ('RemoveExistingProducts', '', 1450)")
set(_fixed_driver "UPDATE `Feature` SET `Attributes`=16 WHERE `Feature`='Driver'")
set(_files
  $<TARGET_FILE:Solmirra> $<TARGET_FILE:Haskeld> $<TARGET_FILE:Brivane> $<TARGET_FILE:tarsendo_standin>
  ${_win32}/Ondralt.exe ${_win32}/Brivane32.dll
  ${CMAKE_SOURCE_DIR}/platform/tarsendo/models/tarsendo-init.aux1
  ${CMAKE_SOURCE_DIR}/platform/tarsendo/models/tarsendo-predict.aux2
  ${CMAKE_CURRENT_LIST_DIR}/product.wxs ${CMAKE_CURRENT_LIST_DIR}/license.rtf)

# perivox_product_package(NAME CODE VERSION): bin/product/NAME.msi
# Each package has a stage folder of its own: the two packages are made in parallel, and a copy
# into a shared one could rewrite a file while the other's wixl reads it into its cabinet.
function(perivox_product_package name code version)
  set(_out ${PERIVOX_PRODUCT_DIR}/${name}.msi)
  set(_stage ${CMAKE_CURRENT_BINARY_DIR}/product_stage_${name})
  file(MAKE_DIRECTORY ${_stage})
  add_custom_command(OUTPUT ${_out}
    COMMAND ${CMAKE_COMMAND} -E copy ${_files} ${_stage}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${_out}
    COMMAND ${KESTROVA_WIXL} -a x64 -D ProductCode=${code} -D ProductVersion=${version} -o ${_out} ${_stage}/product.wxs
    COMMAND ${KESTROVA_MSIBUILD} ${_out} -q ${_condition}
    COMMAND ${KESTROVA_MSIBUILD} ${_out} -q ${_remove_old}
    COMMAND ${KESTROVA_MSIBUILD} ${_out} -q ${_fixed_driver}
    DEPENDS ${_files} ${CMAKE_CURRENT_LIST_FILE} Solmirra Haskeld Brivane tarsendo_standin perivox_win32_deliverables
    COMMENT "Product package ${name} ${version}"
    VERBATIM)
endfunction()

set(_pack_texts -prname "Kestrova Scanner" -filedsc "Kestrova Scanner Setup")
# perivox_packed_program(NAME PACKAGE VERSION): bin/product/NAME.exe, the shipped 32-bit
# program packed around the package, and bin/product/x64/NAME.exe, the x64 twin packed by its
# own pack mode.
function(perivox_packed_program name package version)
  set(_out ${PERIVOX_PRODUCT_DIR}/${name}.exe)
  add_custom_command(OUTPUT ${_out}
    COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix-pack WINE_RUN_TIMEOUT=170
            bash ${CMAKE_CURRENT_LIST_DIR}/pack_setup.sh ${_win32}/Perivox.exe $<TARGET_FILE:perivox_pack_tool>
            -pack -msi ${package}.msi -out ${name}.exe ${_pack_texts} -ver ${version}
    WORKING_DIRECTORY ${PERIVOX_PRODUCT_DIR}
    DEPENDS perivox_win32_deliverables perivox_pack_tool ${PERIVOX_PRODUCT_DIR}/${package}.msi
            ${CMAKE_CURRENT_LIST_DIR}/pack_setup.sh
    COMMENT "Packing ${name}.exe (32-bit) around ${package}.msi"
    VERBATIM)
  set(_twin ${PERIVOX_PRODUCT_DIR}/x64/${name}.exe)
  add_custom_command(OUTPUT ${_twin}
    COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix-pack WINE_RUN_TIMEOUT=170
            ${CMAKE_SOURCE_DIR}/tools/wine-run.sh $<TARGET_FILE:Perivox> -pack -msi ..\\${package}.msi -out ${name}.exe
            ${_pack_texts} -ver ${version}
    WORKING_DIRECTORY ${PERIVOX_PRODUCT_DIR}/x64
    # After the 32-bit packing: pack mode opens the package exclusively.
    DEPENDS Perivox ${PERIVOX_PRODUCT_DIR}/${package}.msi ${_out}
    COMMENT "Packing x64/${name}.exe (the x64 twin) around ${package}.msi"
    VERBATIM)
endfunction()

perivox_product_package(product "{3C6F2B90-7A41-4D5E-8B1C-2E4F6A8B0C01}" 1.0.0)
perivox_product_package(product_old "{3C6F2B90-7A41-4D5E-8B1C-2E4F6A8B0C02}" 0.9.0)
perivox_packed_program(KestrovaSetup product 1.0.0.0)
perivox_packed_program(KestrovaSetupOld product_old 0.9.0.0)
add_custom_target(perivox_product ALL DEPENDS
  ${PERIVOX_PRODUCT_DIR}/KestrovaSetup.exe ${PERIVOX_PRODUCT_DIR}/KestrovaSetupOld.exe
  ${PERIVOX_PRODUCT_DIR}/x64/KestrovaSetup.exe ${PERIVOX_PRODUCT_DIR}/x64/KestrovaSetupOld.exe)
