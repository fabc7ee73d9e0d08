# Prints the size of every file of a program folder that is shipped (all but
# the simulated program), against the size each may have.
#   cmake -DDIR=<program folder> [-DCHECK=ON] -P shipped_sizes.cmake
# With CHECK it fails when a file is over its limit, or when one of the files
# that have a limit is missing.

cmake_minimum_required(VERSION 3.20)

# Limits in bytes: the program 1.5 MB, the hook library 100 kB. The program
# keeps under it by leaving out <filesystem> and the file streams, which would
# bring the C++ library's whole locale (0.9 MB) into a static mingw build.
set(limit_fernshade.exe 1500000)
set(limit_keyblock.dll 100000)

get_filename_component(DIR "${DIR}" ABSOLUTE)
if(NOT IS_DIRECTORY "${DIR}")
    message(FATAL_ERROR "no program folder ${DIR}")
endif()

file(GLOB_RECURSE files RELATIVE "${DIR}" "${DIR}/*")
list(SORT files)
set(over "")
set(seen "")
foreach(file IN LISTS files)
    get_filename_component(name "${file}" NAME)
    if(name STREQUAL "fernshade-sim.exe")
        continue()  # tests and demo only
    endif()
    file(SIZE "${DIR}/${file}" size)
    math(EXPR kilobytes "(${size} + 512) / 1000")
    set(line "shipped ${file}: ${size} bytes (${kilobytes} kB)")
    if(DEFINED limit_${name})
        list(APPEND seen "${name}")
        string(APPEND line ", limit ${limit_${name}}")
        if(size GREATER limit_${name})
            string(APPEND line " OVER THE LIMIT")
            list(APPEND over "${file}")
        endif()
    endif()
    message("${line}")
endforeach()

if(CHECK)
    foreach(name fernshade.exe keyblock.dll)
        if(NOT name IN_LIST seen)
            message(FATAL_ERROR "${name} is missing from ${DIR}")
        endif()
    endforeach()
    if(over)
        message(FATAL_ERROR "over the size limit: ${over}")
    endif()
endif()
