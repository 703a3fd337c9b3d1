#!/usr/bin/perl
# Sets string values of an executable's version information in place:
#   version-strings.pl FILE.exe KEY=VALUE...
# NSIS writes the uninstaller with the installer's own version resource; this gives it its own
# texts. Each KEY must be in the resource already. The resource is rebuilt with the new values
# and must fit where the old one was (the resource after it stays where it is): the script
# fails, leaving the file as it was, when it does not. The integrity check of an NSIS
# executable (a CRC-32 of everything past the first 512 bytes up to the end of its data, kept
# in the data's last four bytes) is made anew, or the changed file would refuse to run.
use strict;
use warnings;
use Compress::Raw::Zlib ();
use Encode qw(encode decode);

my ($file, @settings) = @ARGV;
die "usage: version-strings.pl FILE.exe KEY=VALUE...\n" unless defined $file && @settings;
my %values;
for (@settings) {
    my ($key, $value) = /^([^=]+)=(.*)$/s or die "version-strings.pl: not KEY=VALUE: $_\n";
    $values{$key} = $value;
}

open(my $in, '<:raw', $file) or die "version-strings.pl: $file: $!\n";
my $pe = do { local $/; <$in> };
close $in;

sub u16 { unpack 'v', substr($pe, $_[0], 2) }
sub u32 { unpack 'V', substr($pe, $_[0], 4) }

# The resource directory from the optional header, and the sections that map RVAs to offsets.
my $header = u32(0x3c);
die "version-strings.pl: $file is not a PE file\n" unless substr($pe, $header, 4) eq "PE\0\0";
my $coff = $header + 4;
my ($sections, $optionalSize) = (u16($coff + 2), u16($coff + 16));
my $optional = $coff + 20;
my $directories = $optional + (u16($optional) == 0x20b ? 112 : 96);
my $resourceRva = u32($directories + 2 * 8);
my @table;
for my $i (0 .. $sections - 1) {
    my $s = $optional + $optionalSize + 40 * $i;
    push @table, [u32($s + 12), u32($s + 8), u32($s + 20)];    # address, size, raw offset
}
sub offset_of {
    my ($rva) = @_;
    for (@table) {
        my ($address, $size, $raw) = @$_;
        return $raw + $rva - $address if $rva >= $address && $rva < $address + $size;
    }
    die "version-strings.pl: address $rva lies in no section\n";
}
my $resources = offset_of($resourceRva);

# Type 16 (RT_VERSION), then its first name and first language: the entry of its data.
my $entry = $resources;
for my $wanted (16, undef, undef) {
    my $count = u16($entry + 12) + u16($entry + 14);
    my $found;
    for my $i (0 .. $count - 1) {
        my $e = $entry + 16 + 8 * $i;
        next if defined $wanted && u32($e) != $wanted;
        $found = u32($e + 4);
        last;
    }
    die "version-strings.pl: $file has no version information\n" unless defined $found;
    $entry = $resources + ($found & 0x7fffffff);
}
my ($dataRva, $dataSize) = (u32($entry), u32($entry + 4));
my $data = offset_of($dataRva);

# A block: length, value length, type (1 for text), key, value, children, each aligned to four.
sub parse_block {
    my ($bytes, $at) = @_;
    my ($length, $valueLength, $type) = unpack 'vvv', substr($bytes, $at, 6);
    my $end = $at + $length;
    my $p = $at + 6;
    my $key = '';
    while ((my $c = substr($bytes, $p, 2)) ne "\0\0") { $key .= $c; $p += 2 }
    $p += 2;
    $p = ($p + 3) & ~3;
    my $valueBytes = $type == 1 ? 2 * $valueLength : $valueLength;
    my $value = substr($bytes, $p, $valueBytes);
    $p += $valueBytes;
    my @children;
    while (($p = ($p + 3) & ~3) < $end) {
        my $child = parse_block($bytes, $p);
        push @children, $child;
        $p += $child->{length};
    }
    return {length => $length, type => $type, key => decode('UTF-16LE', $key), value => $value,
            valueLength => $valueLength, children => \@children};
}

sub pad { my ($s) = @_; $s . "\0" x ((4 - length($s) % 4) % 4) }

# Each child starts on a multiple of four from the block's start; nothing pads the last.
sub build_block {
    my ($block) = @_;
    my $valueLength = $block->{valueLength};
    if ($block->{type} == 1 && exists $values{$block->{key}} && !@{$block->{children}}) {
        $block->{value} = encode('UTF-16LE', delete($values{$block->{key}}) . "\0");
        $valueLength = length($block->{value}) / 2;
    }
    my $bytes = pad("\0" x 6 . encode('UTF-16LE', $block->{key} . "\0")) . $block->{value};
    $bytes = pad($bytes) . build_block($_) for @{$block->{children}};
    substr($bytes, 0, 6) = pack('vvv', length $bytes, $valueLength, $block->{type});
    return $bytes;
}

my $rebuilt = build_block(parse_block(substr($pe, $data, $dataSize), 0));
die "version-strings.pl: no value named " . join(', ', sort keys %values) . " in $file\n"
    if %values;
# The space the old one had: whatever follows it stays where it is.
my $room = $dataSize;
die "version-strings.pl: the new version information needs " . length($rebuilt) .
    " bytes where there are $room\n" if length($rebuilt) > $room;
substr($pe, $data, $room) = $rebuilt . "\0" x ($room - length $rebuilt);
substr($pe, $entry + 4, 4) = pack 'V', length $rebuilt;

# NSIS's first header, on a 512-byte boundary: flags, 0xDEADBEEF, "NullsoftInst", the header's
# length and that of all the data from here on, CRC included.
for (my $at = 512; $at + 28 <= length $pe; $at += 512) {
    next unless substr($pe, $at + 4, 16) eq "\xef\xbe\xad\xdeNullsoftInst";
    my $end = $at + u32($at + 24);
    die "version-strings.pl: $file is cut short\n" if $end > length $pe;
    my $crc = Compress::Raw::Zlib::crc32(substr($pe, 512, $end - 4 - 512));
    substr($pe, $end - 4, 4) = pack 'V', $crc;
    last;
}

open(my $out, '>:raw', "$file.part") or die "version-strings.pl: $file.part: $!\n";
print $out $pe or die "version-strings.pl: $file.part: $!\n";
close $out or die "version-strings.pl: $file.part: $!\n";
rename "$file.part", $file or die "version-strings.pl: $file: $!\n";
