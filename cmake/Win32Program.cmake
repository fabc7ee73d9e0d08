# The Windows side: the hook library, the adapters, and the two programs,
# written straight into the program-folder layout under FERNSHADE_DIST_DIR.

add_library(keyblock SHARED
    lockscreen/keyblock/keyblock.cpp
    lockscreen/keyblock/keyblock.def)
set_target_properties(keyblock PROPERTIES
    PREFIX ""
    OUTPUT_NAME keyblock
    RUNTIME_OUTPUT_DIRECTORY "${FERNSHADE_DIST_DIR}/dll"
    LIBRARY_OUTPUT_DIRECTORY "${FERNSHADE_DIST_DIR}/dll")
# Exports by the plain names of the .def file, not stdcall-decorated ones.
target_link_options(keyblock PRIVATE -Wl,--kill-at -Wl,--enable-stdcall-fixup)
target_link_libraries(keyblock PRIVATE user32)

set(FERNSHADE_WIN32_SOURCES)
foreach(dir IN LISTS FERNSHADE_SUBSYSTEMS)
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${dir}/win32/*.cpp")
    list(FILTER sources EXCLUDE REGEX "/(fernshade|simulated)_main\\.cpp$")
    list(APPEND FERNSHADE_WIN32_SOURCES ${sources})
endforeach()
add_library(fernshade_win32 STATIC ${FERNSHADE_WIN32_SOURCES})
target_link_libraries(fernshade_win32 PUBLIC fernshade_core
    comctl32 comdlg32 shell32 advapi32 user32 gdi32 winmm ole32 oleaut32 uuid bcrypt bthprops ws2_32)

set(FERNSHADE_RESOURCES "${CMAKE_SOURCE_DIR}/resources/fernshade.rc")

foreach(program fernshade fernshade-sim)
    if(program STREQUAL "fernshade")
        set(entry "${CMAKE_SOURCE_DIR}/engine/win32/fernshade_main.cpp")
    else()
        set(entry "${CMAKE_SOURCE_DIR}/engine/win32/simulated_main.cpp")
    endif()
    add_executable(${program} WIN32 ${entry} ${FERNSHADE_RESOURCES})
    target_link_libraries(${program} PRIVATE fernshade_win32)
    target_include_directories(${program} PRIVATE "${CMAKE_SOURCE_DIR}/resources")
    set_target_properties(${program} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${FERNSHADE_DIST_DIR}")
    add_dependencies(${program} keyblock)
endforeach()

# The cover's two pictures lie in the program folder.
set(FERNSHADE_PICTURES)
foreach(picture fernshade.jpg fernshade_square.jpg)
    set(source "${CMAKE_SOURCE_DIR}/resources/${picture}")
    if(EXISTS "${source}")
        add_custom_command(OUTPUT "${FERNSHADE_DIST_DIR}/${picture}"
            COMMAND ${CMAKE_COMMAND} -E copy_if_different "${source}" "${FERNSHADE_DIST_DIR}/${picture}"
            DEPENDS "${source}")
        list(APPEND FERNSHADE_PICTURES "${FERNSHADE_DIST_DIR}/${picture}")
    endif()
endforeach()
add_custom_target(program_pictures ALL DEPENDS ${FERNSHADE_PICTURES})
add_dependencies(fernshade program_pictures)
add_dependencies(fernshade-sim program_pictures)

# Version resources and the help file.
include(cmake/Shipping.cmake)
