# The scanner package that ships inside Perivox, made from the deliverables of this build (the
# x64 twins: only those run here) with wixl, plus the edits wixl cannot express; then the x64
# Perivox packed around it by its own pack mode under Wine. An older package of the same source
# (0.9.0, its own product code) and its packed program serve the update test.
# Output: bin/product/{product.msi,product_old.msi,KestrovaSetup.exe,KestrovaSetupOld.exe}.
set(PERIVOX_PRODUCT_DIR ${CMAKE_BINARY_DIR}/bin/product)
set(_stage ${CMAKE_CURRENT_BINARY_DIR}/product_stage)
file(MAKE_DIRECTORY ${PERIVOX_PRODUCT_DIR} ${_stage})
set(_condition "UPDATE `Component` SET `Condition`='INSTALLDESKTOPSHORTCUT=\"1\"' WHERE `Component`='DesktopShortcut'")
set(_remove_old "INSERT INTO `InstallExecuteSequence` (`Action`, `Condition`, `Sequence`) VALUES ('RemoveExistingProducts', '', 1450)")
set(_fixed_driver "UPDATE `Feature` SET `Attributes`=16 WHERE `Feature`='Driver'")
set(_files
  $<TARGET_FILE:Solmirra> $<TARGET_FILE:Haskeld> $<TARGET_FILE:Ondralt> $<TARGET_FILE:Brivane>
  $<TARGET_FILE:tarsendo_standin>
  ${CMAKE_SOURCE_DIR}/platform/tarsendo/models/tarsendo-init.aux1
  ${CMAKE_SOURCE_DIR}/platform/tarsendo/models/tarsendo-predict.aux2
  ${CMAKE_CURRENT_LIST_DIR}/product.wxs ${CMAKE_CURRENT_LIST_DIR}/license.rtf)

# perivox_product_package(NAME CODE VERSION): bin/product/NAME.msi
function(perivox_product_package name code version)
  set(_out ${PERIVOX_PRODUCT_DIR}/${name}.msi)
  add_custom_command(OUTPUT ${_out}
    COMMAND ${CMAKE_COMMAND} -E copy ${_files} ${_stage}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${_out}
    COMMAND ${KESTROVA_WIXL} -a x64 -D ProductCode=${code} -D ProductVersion=${version} -o ${_out} ${_stage}/product.wxs
    COMMAND ${KESTROVA_MSIBUILD} ${_out} -q ${_condition}
    COMMAND ${KESTROVA_MSIBUILD} ${_out} -q ${_remove_old}
    COMMAND ${KESTROVA_MSIBUILD} ${_out} -q ${_fixed_driver}
    DEPENDS ${_files} ${CMAKE_CURRENT_LIST_FILE} Solmirra Haskeld Ondralt Brivane tarsendo_standin
    COMMENT "Product package ${name} ${version}"
    VERBATIM)
endfunction()

# perivox_packed_program(NAME PACKAGE VERSION): bin/product/NAME.exe, packed by the x64 Perivox.
function(perivox_packed_program name package version)
  set(_out ${PERIVOX_PRODUCT_DIR}/${name}.exe)
  add_custom_command(OUTPUT ${_out}
    COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix-pack WINE_RUN_TIMEOUT=170
            ${CMAKE_SOURCE_DIR}/tools/wine-run.sh $<TARGET_FILE:Perivox> -pack -msi ${package}.msi -out ${name}.exe
            -prname "Kestrova Scanner" -filedsc "Kestrova Scanner Setup" -ver ${version}
    WORKING_DIRECTORY ${PERIVOX_PRODUCT_DIR}
    DEPENDS Perivox ${PERIVOX_PRODUCT_DIR}/${package}.msi
    COMMENT "Packing ${name}.exe around ${package}.msi"
    VERBATIM)
endfunction()

perivox_product_package(product "{3C6F2B90-7A41-4D5E-8B1C-2E4F6A8B0C01}" 1.0.0)
perivox_product_package(product_old "{3C6F2B90-7A41-4D5E-8B1C-2E4F6A8B0C02}" 0.9.0)
perivox_packed_program(KestrovaSetup product 1.0.0.0)
perivox_packed_program(KestrovaSetupOld product_old 0.9.0.0)
add_custom_target(perivox_product ALL DEPENDS
  ${PERIVOX_PRODUCT_DIR}/KestrovaSetup.exe ${PERIVOX_PRODUCT_DIR}/KestrovaSetupOld.exe)
