# Installer packages for the tests under Wine, made in the build from the sources here: wixl
# builds each, msibuild edits the tables wixl cannot express. Product codes are fixed (Id="*"
# would make a new product on every build). Output: bin/test_packages/NAME.msi.
find_program(KESTROVA_WIXL wixl REQUIRED)
find_program(KESTROVA_MSIBUILD msibuild REQUIRED)

set(PERIVOX_TEST_PACKAGES ${CMAKE_BINARY_DIR}/bin/test_packages)
file(MAKE_DIRECTORY ${PERIVOX_TEST_PACKAGES})
# wixl finds files beside the source: the sources and their files are copied to one folder,
# with the empty licence written there.
set(PERIVOX_PACKAGE_SOURCES ${CMAKE_CURRENT_BINARY_DIR}/test_packages)
file(MAKE_DIRECTORY ${PERIVOX_PACKAGE_SOURCES})
file(WRITE ${PERIVOX_PACKAGE_SOURCES}/empty.rtf "")
foreach(f license.rtf readme.txt older.wxs newer.wxs simple.wxs bare.wxs)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${f} ${PERIVOX_PACKAGE_SOURCES}/${f} COPYONLY)
endforeach()
set(PERIVOX_TEST_PACKAGE_FILES)

# perivox_test_package(NAME SOURCE [DEFINES VAR=VALUE...] [SQL QUERY...]); a ";" inside a query is
# written $<SEMICOLON>.
function(perivox_test_package name source)
  cmake_parse_arguments(P "" "" "DEFINES;SQL" ${ARGN})
  set(_src ${PERIVOX_PACKAGE_SOURCES})
  set(_out ${PERIVOX_TEST_PACKAGES}/${name}.msi)
  set(_defines)
  foreach(d ${P_DEFINES})
    list(APPEND _defines -D ${d})
  endforeach()
  set(_edits)
  foreach(q ${P_SQL})
    list(APPEND _edits COMMAND ${KESTROVA_MSIBUILD} ${_out} -q "${q}")
  endforeach()
  add_custom_command(OUTPUT ${_out}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${_out}
    COMMAND ${KESTROVA_WIXL} -a x64 ${_defines} -o ${_out} ${_src}/${source}
    ${_edits}
    DEPENDS ${_src}/${source} ${_src}/license.rtf ${_src}/readme.txt ${CMAKE_CURRENT_LIST_DIR}/packages.cmake
    COMMENT "Test package ${name}"
    VERBATIM)
  set(PERIVOX_TEST_PACKAGE_FILES ${PERIVOX_TEST_PACKAGE_FILES} ${_out} PARENT_SCOPE)
endfunction()

perivox_test_package(older older.wxs)
perivox_test_package(newer newer.wxs SQL
  "UPDATE `Feature` SET `Attributes`=16 WHERE `Feature`='Driver'"
  "INSERT INTO `InstallExecuteSequence` (`Action`, `Condition`, `Sequence`) VALUES ('RemoveExistingProducts', '', 1450)"
  "INSERT INTO `InstallExecuteSequence` (`Action`, `Condition`, `Sequence`) VALUES ('ScheduleReboot', 'NOT Installed', 6590)")
# Each user-interface row sets a property when it runs: WelcomeDlg ends in "Dlg" (skipped),
# SetDlgMiddle has it inside (runs), NegativeMark has a negative sequence, FalseMark a false
# condition (both skipped), TrueMark a true one (runs).
set(_mark "INSERT INTO `CustomAction` (`Action`, `Type`, `Source`, `Target`) VALUES")
set(_ui "INSERT INTO `InstallUISequence` (`Action`, `Condition`, `Sequence`) VALUES")
set(_prop "INSERT INTO `Property` (`Property`, `Value`) VALUES")
perivox_test_package(simple simple.wxs SQL
  "${_prop} ('PrimaryVolumeSpaceRequired', '99999999999999999999')"
  "${_prop} ('PrimaryVolumeSpaceAvailable', '1000')"
  "${_prop} ('PrimaryVolumeSpaceRemaining', '18014398509481984')"
  "${_mark} ('WelcomeDlg', 51, 'WELCOME_RAN', '1')"
  "${_mark} ('SetDlgMiddle', 51, 'DLG_MIDDLE_RAN', '1')"
  "${_mark} ('NegativeMark', 51, 'NEGATIVE_RAN', '1')"
  "${_mark} ('FalseMark', 51, 'FALSE_RAN', '1')"
  "${_mark} ('TrueMark', 51, 'TRUE_RAN', '1')"
  "${_ui} ('WelcomeDlg', '', 1010)"
  "${_ui} ('SetDlgMiddle', '', 1020)"
  "${_ui} ('NegativeMark', '', -5)"
  "${_ui} ('FalseMark', '1=0', 1030)"
  "${_ui} ('TrueMark', 'SIMPLEINSTALL', 1040)")
perivox_test_package(nofeatures bare.wxs DEFINES InstallDir=INSTALLLOCATION SQL
  "DELETE FROM `FeatureComponents`"
  "DELETE FROM `Feature`")
perivox_test_package(noinstalldir bare.wxs DEFINES InstallDir=APPDIR)
perivox_test_package(tworelated bare.wxs DEFINES InstallDir=INSTALLLOCATION SQL
  "${_prop} ('OLDERFOUND', '{6A4B0C11-3F2E-4C61-9A1D-0B1C2D3E4F01}$<SEMICOLON>{6A4B0C11-3F2E-4C61-9A1D-0B1C2D3E4F11}')")
# Fails once the installation has begun: an error action (type 19) in the execute sequence.
perivox_test_package(failing bare.wxs DEFINES InstallDir=INSTALLLOCATION SQL
  "${_mark} ('FailInstall', 19, '', 'The test package fails here.')"
  "INSERT INTO `InstallExecuteSequence` (`Action`, `Condition`, `Sequence`) VALUES ('FailInstall', '', 1550)")

add_custom_target(perivox_test_packages DEPENDS ${PERIVOX_TEST_PACKAGE_FILES})
