<?php
// The program's web server answers here. The web application is installed into this folder
// (the document root); until then this page is all there is.
header('Content-Type: text/plain; charset=utf-8');
echo "The web server runs. The web application is not installed in this folder yet.\n";
