<?php
// Test page: logs into the program's database with the web application's settings (Model.ini)
// and lists the tables it finds there, one name a line.
header('Content-Type: text/plain; charset=utf-8');

$settings = [];
foreach (file(__DIR__ . '/Models/Model.ini', FILE_IGNORE_NEW_LINES) ?: [] as $line) {
    $line = rtrim($line, "\r");
    $at = strpos($line, ' = ');
    if ($at !== false) {
        $settings[substr($line, 0, $at)] = substr($line, $at + 3);
    }
}

function conninfo_value($value)
{
    return "'" . addcslashes($value ?? '', "'\\") . "'";
}

$db = @pg_connect('host=127.0.0.1'
    . ' port=' . conninfo_value($settings['db_port'] ?? null)
    . ' dbname=' . conninfo_value($settings['db_database'] ?? null)
    . ' user=' . conninfo_value($settings['db_user'] ?? null)
    . ' password=' . conninfo_value($settings['db_password'] ?? null));
if (!$db) {
    http_response_code(500);
    echo "no connection\n";
    exit;
}
$tables = pg_query($db, "SELECT tablename FROM pg_tables WHERE schemaname = 'public' ORDER BY tablename");
while ($row = pg_fetch_row($tables)) {
    echo $row[0], "\n";
}
