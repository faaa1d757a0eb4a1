# Usage: perl dbd_odbc.pl DSN
# Debian builds DBD::ODBC without Unicode support, so text goes in and comes out as UTF-8 bytes.
use strict;
use warnings;

use DBI qw(:sql_types);
use Test::More;

my $dbh = DBI->connect("dbi:ODBC:$ARGV[0]", '', '', {RaiseError => 1, PrintError => 0});

$dbh->do('CREATE TABLE notes (id INT64, body STRING, f FLOAT64, n NUMERIC, ok BOOL, b BYTES,
                              day DATE, moment DATETIME)');
my @rows = (
    [-1, (undef) x 7],
    ['9223372036854775807', 'Zoë 東京 😀', 2.5, '12345678901234567890.123456789', 1,
     "\x00\x01\xAB\xFF", '2024-02-29', '2024-02-29 12:30:45.123456'],
);
my $insert = $dbh->prepare('INSERT INTO notes VALUES (?, ?, ?, ?, ?, ?, ?, ?)');
# Whatever the driver describes, DBD::ODBC binds these two as text unless it is told their types.
$insert->bind_param(3, undef, SQL_DOUBLE);
$insert->bind_param(4, undef, SQL_NUMERIC);
is($insert->execute(@$_), 1, 'one row is inserted') for @rows;
is_deeply($dbh->selectall_arrayref('SELECT * FROM notes ORDER BY id'), \@rows, 'rows come back');
is_deeply($dbh->selectcol_arrayref('SELECT body FROM notes WHERE id > ?', undef, 0),
          [$rows[1][1]], 'a parameter selects');

my $described = $dbh->prepare('SELECT id, body FROM notes WHERE id > ? AND day < ?');
is($described->{NUM_OF_FIELDS}, 2, 'a query is described before its parameters are bound');
is_deeply($described->{NAME}, [qw(id body)], 'with the names of its columns');
$described->execute(0, '2025-01-01');
is_deeply($described->fetchall_arrayref, [[@{$rows[1]}[0, 1]]], 'and runs with them bound');

my $tables = $dbh->table_info('demo-project', 'shop', undef, undef)->fetchall_arrayref([2]);
is_deeply([map { @$_ } @$tables], [qw(customers every_type notes orders big_orders)], 'tables');
my $columns = $dbh->column_info('demo-project', 'shop', 'notes', undef)->fetchall_arrayref([3]);
is_deeply([map { @$_ } @$columns], [qw(id body f n ok b day moment)], 'columns');

eval { $dbh->selectall_arrayref('SELECT * FROM missing') };
like($@, qr/Not found: Table demo-project:shop\.missing/, "the service's message is raised");
is($dbh->state, 'HY000', 'with its SQLSTATE');

$dbh->disconnect;
done_testing;
