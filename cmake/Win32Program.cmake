# The Windows side: the hook library, the adapters, and the two programs,
# written straight into the program-folder layout under FERNSHADE_DIST_DIR.

# The programs and the hook library are stripped once linked. Their debug
# information stays in the build tree, in symbols/<file>.debug, which the
# stripped file names in its .gnu_debuglink section for a debugger to load.
set(FERNSHADE_SYMBOLS_DIR "${CMAKE_BINARY_DIR}/symbols")
function(fernshade_strip target)
    set(debug "${FERNSHADE_SYMBOLS_DIR}/$<TARGET_FILE_NAME:${target}>.debug")
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E make_directory "${FERNSHADE_SYMBOLS_DIR}"
        COMMAND ${CMAKE_OBJCOPY} --only-keep-debug "$<TARGET_FILE:${target}>" "${debug}"
        COMMAND ${CMAKE_OBJCOPY} --strip-all "--add-gnu-debuglink=${debug}" "$<TARGET_FILE:${target}>"
        VERBATIM)
endfunction()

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
# The key rules are the portable core's, header only: the library links nothing of it.
target_include_directories(keyblock PRIVATE "${CMAKE_SOURCE_DIR}")
# Sections start on page boundaries in the file too, so Wine maps the library
# instead of copying it into private memory of every process the hook reaches.
target_link_options(keyblock PRIVATE -Wl,--file-alignment=4096)
# The hooks use no exceptions, type information or C++ library code: linked as
# C, the library carries none of the C++ runtime.
target_compile_options(keyblock PRIVATE -fno-exceptions -fno-rtti)
set_target_properties(keyblock PROPERTIES LINKER_LANGUAGE C)
fernshade_strip(keyblock)

set(FERNSHADE_WIN32_SOURCES)
foreach(dir IN LISTS FERNSHADE_SUBSYSTEMS)
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${dir}/win32/*.cpp")
    list(FILTER sources EXCLUDE REGEX "/(fernshade|simulated)_main\\.cpp$")
    list(FILTER sources EXCLUDE REGEX "/platform/win32/(file_stamp|wake_event|file_system)\\.cpp$")
    list(APPEND FERNSHADE_WIN32_SOURCES ${sources})
endforeach()
# The core's file stamp, wake event and file system (platform/) are Windows code on Windows:
# they go into the core itself, which uses them, so that every link finds them.
target_sources(fernshade_core PRIVATE "${CMAKE_SOURCE_DIR}/platform/win32/file_stamp.cpp"
    "${CMAKE_SOURCE_DIR}/platform/win32/wake_event.cpp"
    "${CMAKE_SOURCE_DIR}/platform/win32/file_system.cpp")
add_library(fernshade_win32 STATIC ${FERNSHADE_WIN32_SOURCES})
# bthprops.cpl, winmm.dll and hhctrl.ocx are not imported: the program loads
# them from the system folder by their full paths (ui/win32/win32_support.h).
target_link_libraries(fernshade_win32 PUBLIC fernshade_core
    comctl32 comdlg32 shell32 advapi32 user32 gdi32 ole32 oleaut32 uuid bcrypt ws2_32)

# The event descriptions: a message table compiled from resources/fernshade_events.mc.
string(REGEX REPLACE "windres$" "windmc" FERNSHADE_MC_COMPILER "${CMAKE_RC_COMPILER}")
set(FERNSHADE_EVENTS_DIR "${CMAKE_BINARY_DIR}/events")
add_custom_command(
    OUTPUT "${FERNSHADE_EVENTS_DIR}/fernshade_events.rc" "${FERNSHADE_EVENTS_DIR}/MSG00409.bin"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${FERNSHADE_EVENTS_DIR}"
    COMMAND "${FERNSHADE_MC_COMPILER}" -h "${FERNSHADE_EVENTS_DIR}" -r "${FERNSHADE_EVENTS_DIR}"
            "${CMAKE_SOURCE_DIR}/resources/fernshade_events.mc"
    DEPENDS "${CMAKE_SOURCE_DIR}/resources/fernshade_events.mc"
    VERBATIM)

set(FERNSHADE_RESOURCES "${CMAKE_SOURCE_DIR}/resources/fernshade.rc" "${FERNSHADE_EVENTS_DIR}/fernshade_events.rc")

foreach(program fernshade fernshade-sim)
    if(program STREQUAL "fernshade")
        set(entry "${CMAKE_SOURCE_DIR}/engine/win32/fernshade_main.cpp")
    else()
        set(entry "${CMAKE_SOURCE_DIR}/engine/win32/simulated_main.cpp")
    endif()
    add_executable(${program} WIN32 ${entry} ${FERNSHADE_RESOURCES})
    target_link_libraries(${program} PRIVATE fernshade_win32)
    target_include_directories(${program} PRIVATE "${CMAKE_SOURCE_DIR}/resources" "${FERNSHADE_EVENTS_DIR}")
    set_target_properties(${program} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${FERNSHADE_DIST_DIR}")
    add_dependencies(${program} keyblock)
    # Page-aligned in the file as in memory, so Wine maps the image instead of
    # copying it into the program's private memory (about 1 MB less).
    target_link_options(${program} PRIVATE -Wl,--file-alignment=4096)
    fernshade_strip(${program})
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

# Every build prints the size of each shipped file; the test fails one over its limit.
add_custom_target(shipped_sizes ALL
    COMMAND ${CMAKE_COMMAND} "-DDIR=${FERNSHADE_DIST_DIR}" -P "${CMAKE_SOURCE_DIR}/cmake/shipped_sizes.cmake"
    VERBATIM)
add_dependencies(shipped_sizes fernshade fernshade-sim keyblock program_pictures help_file)
add_test(NAME win32.shipped_sizes
    COMMAND ${CMAKE_COMMAND} "-DDIR=${FERNSHADE_DIST_DIR}" -DCHECK=ON -P "${CMAKE_SOURCE_DIR}/cmake/shipped_sizes.cmake")
