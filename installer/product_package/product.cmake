# The scanner package that ships inside Perivox, made with wixl (plus the edits wixl cannot
# express) from what ships: the 64-bit libraries of this tree and the 32-bit settings utility
# and scanner library of the win32 tree (KESTROVA_WIN32_BIN, built before this one). The
# shipped 32-bit Perivox is packed around each package by its own pack mode: under Wine's
# 32-bit loader, or in the emulated 32-bit runner where this machine runs no 32-bit code
# (pack_setup.sh; both programs in one run). An older package of the same source (0.9.0, its
# own product code) serves the update test.
# Output: bin/product/{product.msi,product_old.msi,KestrovaSetup.exe,KestrovaSetupOld.exe}.
set(PERIVOX_PRODUCT_DIR ${CMAKE_BINARY_DIR}/bin/product)
set(_win32 ${CMAKE_CURRENT_BINARY_DIR}/product_win32)
file(MAKE_DIRECTORY ${PERIVOX_PRODUCT_DIR} ${_win32})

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
set(_setups ${PERIVOX_PRODUCT_DIR}/KestrovaSetup.exe ${PERIVOX_PRODUCT_DIR}/KestrovaSetupOld.exe)
add_custom_command(OUTPUT ${_setups}
  COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix-pack WINE_RUN_TIMEOUT=170
          bash ${CMAKE_CURRENT_LIST_DIR}/pack_setup.sh ${_win32}/Perivox.exe $<TARGET_FILE:perivox_pack_tool>
          -- -pack -msi product.msi -out KestrovaSetup.exe ${_pack_texts} -ver 1.0.0.0
          -- -pack -msi product_old.msi -out KestrovaSetupOld.exe ${_pack_texts} -ver 0.9.0.0
  WORKING_DIRECTORY ${PERIVOX_PRODUCT_DIR}
  DEPENDS perivox_win32_deliverables perivox_pack_tool ${PERIVOX_PRODUCT_DIR}/product.msi
          ${PERIVOX_PRODUCT_DIR}/product_old.msi ${CMAKE_CURRENT_LIST_DIR}/pack_setup.sh
  COMMENT "Packing KestrovaSetup.exe and KestrovaSetupOld.exe (32-bit) around their packages"
  VERBATIM)

perivox_product_package(product "{3C6F2B90-7A41-4D5E-8B1C-2E4F6A8B0C01}" 1.0.0)
perivox_product_package(product_old "{3C6F2B90-7A41-4D5E-8B1C-2E4F6A8B0C02}" 0.9.0)
add_custom_target(perivox_product ALL DEPENDS ${_setups})
