# What the Windows build takes from the build machine instead of find_package: GoogleTest built
# from its sources for the target, the header-only libraries through a folder that holds only
# them (their own package files would put the build machine's /usr/include on the target's
# include path), and OpenGL from the cross compiler's opengl32 and gdi32.
set(QZ_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources built for the target")
set(QZ_HOST_HEADERS /usr/include CACHE PATH "Folder holding nlohmann/, CLI/ and stb/")

set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(${QZ_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# Its own GTest::gtest and GTest::gtest_main aliases are what the tests link.

set(QZ_HEADER_ONLY ${CMAKE_BINARY_DIR}/header-only)
file(MAKE_DIRECTORY ${QZ_HEADER_ONLY})
foreach(folder nlohmann CLI)
    file(CREATE_LINK ${QZ_HOST_HEADERS}/${folder} ${QZ_HEADER_ONLY}/${folder} SYMBOLIC)
endforeach()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${QZ_HEADER_ONLY})
add_library(CLI11::CLI11 INTERFACE IMPORTED)
set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${QZ_HEADER_ONLY})

add_library(OpenGL::GL INTERFACE IMPORTED)
set_target_properties(OpenGL::GL PROPERTIES INTERFACE_LINK_LIBRARIES "opengl32;gdi32")

# The DLLs of the runtime that stay DLLs (the unwinder, the threads library), beside the programs
# that need them.
foreach(dll libgcc_s_dw2-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE QZ_RUNTIME_DLL OUTPUT_STRIP_TRAILING_WHITESPACE)
    file(COPY ${QZ_RUNTIME_DLL} DESTINATION ${CMAKE_BINARY_DIR}/bin)
endforeach()
