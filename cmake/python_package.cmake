# The Debian package of the Python module, python3-morva: the module in
# Debian's folder of Python 3 modules with its own copyright file and
# changelog, depending on the Python it was built for and on numpy (its
# arrays); the shared libraries it links are found as for the program.
install(FILES ${PACKAGE_DOC_DIR}/copyright ${PACKAGE_DOC_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/python3-morva COMPONENT python)
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-morva)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
math(EXPR python_next_minor "${PYTHON_VERSION_MINOR} + 1")
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
    "python3 (>= ${PYTHON_VERSION_MAJOR}.${PYTHON_VERSION_MINOR}~), python3 (<< ${PYTHON_VERSION_MAJOR}.${python_next_minor}), python3-numpy")
string(JOIN "\n" python_description
       "PLL loop filter designer for Python: import morva"
       "The design engine of MORVA as a Python 3 module: the analysis of a"
       "second-order phase-locked loop from its components, the synthesis of"
       "the loop filter, the tolerance spread and the Bode and step response"
       "curves, with the figures, names and messages of MORVA's batch commands."
       "Any argument of the analysis may be a numpy array; the designs are then"
       "analysed on every core into arrays.")
set(CPACK_DEBIAN_PYTHON_DESCRIPTION "${python_description}")
