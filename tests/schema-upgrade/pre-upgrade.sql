-- A small company database as it stands before the 22.02.13 upgrade: every
-- table the step list, the views and the data steps read or redefine, with
-- only the columns they use (plus a few of the application's own), and none
-- of the columns and tables the guarded steps add. No rows: each test adds
-- the few it needs. Load after USE, with the client speaking utf8mb4.
SET NAMES utf8mb4;

CREATE TABLE `Norma` (`Id` int(11) NOT NULL AUTO_INCREMENT, `idnm` int(11) NOT NULL DEFAULT '0',
  `opis` varchar(100) DEFAULT NULL, PRIMARY KEY (`Id`)) ENGINE=MyISAM DEFAULT CHARSET=cp1251;
CREATE TABLE `zemja` (`zemja` varchar(2) NOT NULL, `Drzava` varchar(50) DEFAULT NULL,
  `pref` varchar(5) DEFAULT NULL, PRIMARY KEY (`zemja`)) ENGINE=MyISAM DEFAULT CHARSET=cp1251;
CREATE TABLE `ci` (`sifra` int(11) NOT NULL, `ispostava` varchar(50) DEFAULT NULL,
  PRIMARY KEY (`sifra`)) ENGINE=MyISAM DEFAULT CHARSET=cp1251;
CREATE TABLE `korisnik` (`id` int(11) NOT NULL AUTO_INCREMENT, `ime` varchar(100) NOT NULL DEFAULT '',
  `odobrenie` varchar(20) NOT NULL DEFAULT '', `brgar` varchar(20) NOT NULL DEFAULT '',
  `vazido` date DEFAULT NULL, `garancija` int(11) NOT NULL DEFAULT '0', `procent` int(3) NOT NULL DEFAULT '0',
  PRIMARY KEY (`id`)) ENGINE=MyISAM DEFAULT CHARSET=cp1251;
CREATE TABLE `lica` (`id` int(11) NOT NULL AUTO_INCREMENT, `ime` varchar(30) DEFAULT NULL,
  PRIMARY KEY (`id`)) ENGINE=MyISAM DEFAULT CHARSET=cp1251;
CREATE TABLE `kurs` (`Id` int(11) NOT NULL AUTO_INCREMENT, `datum` date DEFAULT NULL,
  `EUR` decimal(10,4) NOT NULL DEFAULT '0.0000', PRIMARY KEY (`Id`)) ENGINE=MyISAM DEFAULT CHARSET=cp1251;
CREATE TABLE `stfirmi` (`id` int(11) NOT NULL AUTO_INCREMENT, `ime` varchar(50) NOT NULL DEFAULT '',
  PRIMARY KEY (`id`)) ENGINE=MyISAM DEFAULT CHARSET=cp1251;
CREATE TABLE `proizvoditeli` (`Id` int(11) NOT NULL AUTO_INCREMENT, `ime` varchar(100) NOT NULL DEFAULT '',
  PRIMARY KEY (`Id`)) ENGINE=MyISAM DEFAULT CHARSET=cp1251;
CREATE TABLE `pecatenje` (`Id` int(11) NOT NULL AUTO_INCREMENT, `kopii` int(2) NOT NULL DEFAULT '1',
  PRIMARY KEY (`Id`)) ENGINE=MyISAM DEFAULT CHARSET=cp1251;

CREATE TABLE `sbroj` (`id` int(11) NOT NULL AUTO_INCREMENT, `Sbr` varchar(20) DEFAULT NULL,
  `ci` int(11) NOT NULL DEFAULT '0', `data` date DEFAULT NULL, `zdatum` date DEFAULT NULL,
  `zbroj` varchar(20) DEFAULT NULL, `tip` varchar(10) DEFAULT NULL, `stproforma` varchar(20) DEFAULT NULL,
  `stfirma` varchar(30) NOT NULL DEFAULT '', `proizvoditeliid` int(11) NOT NULL DEFAULT '0',
  `vk_vrednost` decimal(12,2) NOT NULL DEFAULT '0.00', `g30` decimal(12,2) NOT NULL DEFAULT '0.00',
  PRIMARY KEY (`id`)) ENGINE=MyISAM DEFAULT CHARSET=cp1251;
CREATE TABLE `proformau` (`id` int(11) NOT NULL AUTO_INCREMENT, `sbrojid` int(11) NOT NULL DEFAULT '0',
  `sifra` varchar(15) NOT NULL DEFAULT '', `opis` varchar(255) DEFAULT NULL, `tarifa` varchar(10) DEFAULT NULL,
  `tarifaid` int(11) NOT NULL DEFAULT '0', `zemja` varchar(2) DEFAULT NULL,
  `kolicina` decimal(14,3) NOT NULL DEFAULT '0.000', `em` varchar(10) DEFAULT NULL,
  `tkolicina` decimal(14,3) NOT NULL DEFAULT '0.000', `tem` varchar(10) DEFAULT NULL,
  `carina` decimal(12,2) NOT NULL DEFAULT '0.00', `preferencijal` varchar(5) DEFAULT NULL,
  PRIMARY KEY (`id`)) ENGINE=MyISAM DEFAULT CHARSET=cp1251;

CREATE TABLE `nalozi` (`Id` int(11) NOT NULL AUTO_INCREMENT, `proizvoditeliid` int(11) NOT NULL DEFAULT '0',
  `idsbroj` int(11) DEFAULT '0', `stopis` varchar(100) NOT NULL DEFAULT '',
  `cena` decimal(10,4) NOT NULL DEFAULT '0.0000', PRIMARY KEY (`Id`)) ENGINE=MyISAM DEFAULT CHARSET=cp1251;
CREATE TABLE `vgradeni` (`id` int(11) NOT NULL AUTO_INCREMENT, `cena` decimal(10,4) NOT NULL DEFAULT '0.0000',
  PRIMARY KEY (`id`)) ENGINE=MyISAM DEFAULT CHARSET=cp1251;
CREATE TABLE `normativ` (`id` int(11) NOT NULL AUTO_INCREMENT, `idp` int(11) NOT NULL DEFAULT '0',
  `zakolicina` decimal(14,3) NOT NULL DEFAULT '0.000', `normativ` decimal(14,6) NOT NULL DEFAULT '0.000000',
  `sp_kolicina` decimal(14,3) NOT NULL DEFAULT '0.000', PRIMARY KEY (`id`)) ENGINE=MyISAM DEFAULT CHARSET=cp1251;

CREATE TABLE `fakturi` (`Id` int(11) NOT NULL AUTO_INCREMENT, `br` varchar(20) DEFAULT NULL,
  `rdatum` date DEFAULT NULL, `ci` int(11) NOT NULL DEFAULT '0', `zdatum` date DEFAULT NULL,
  `rbroj` varchar(20) DEFAULT NULL, `zbroj` varchar(20) DEFAULT NULL, `tip` varchar(10) DEFAULT NULL,
  `g20` decimal(12,2) NOT NULL DEFAULT '0.00', `izjava` int(1) NOT NULL DEFAULT '0',
  PRIMARY KEY (`Id`)) ENGINE=MyISAM DEFAULT CHARSET=cp1251;
CREATE TABLE `faktura` (`id` int(11) NOT NULL AUTO_INCREMENT, `broj` int(11) NOT NULL DEFAULT '0',
  `idnm` int(11) NOT NULL DEFAULT '0', `kolicina` decimal(14,3) NOT NULL DEFAULT '0.000',
  `cena` decimal(10,4) NOT NULL DEFAULT '0.0000', `vrednost` decimal(14,2) NOT NULL DEFAULT '0.00',
  `koleti` int(11) NOT NULL DEFAULT '0', `neto` decimal(12,2) NOT NULL DEFAULT '0.00',
  PRIMARY KEY (`id`)) ENGINE=MyISAM DEFAULT CHARSET=cp1251;
CREATE TABLE `faktur` (`id` int(11) NOT NULL AUTO_INCREMENT, `broj` int(11) NOT NULL DEFAULT '0',
  `cena` decimal(10,4) NOT NULL DEFAULT '0.0000', `koleti` int(11) NOT NULL DEFAULT '0',
  `neto` decimal(12,2) NOT NULL DEFAULT '0.00', PRIMARY KEY (`id`)) ENGINE=MyISAM DEFAULT CHARSET=cp1251;
CREATE TABLE `fakturas` (`id` int(11) NOT NULL AUTO_INCREMENT, `broj` int(11) NOT NULL DEFAULT '0',
  `cena` decimal(10,4) NOT NULL DEFAULT '0.0000', `koleti` int(11) NOT NULL DEFAULT '0',
  `neto` decimal(12,2) NOT NULL DEFAULT '0.00', PRIMARY KEY (`id`)) ENGINE=MyISAM DEFAULT CHARSET=cp1251;
CREATE TABLE `specifikacija` (`id` int(11) NOT NULL AUTO_INCREMENT, `idf` int(11) NOT NULL DEFAULT '0',
  `idp` int(11) NOT NULL DEFAULT '0', `zakolicina` decimal(14,3) NOT NULL DEFAULT '0.000',
  `normativ` decimal(14,6) NOT NULL DEFAULT '0.000000', PRIMARY KEY (`id`)) ENGINE=MyISAM DEFAULT CHARSET=cp1251;
CREATE TABLE `uslugi` (`id` int(11) NOT NULL AUTO_INCREMENT, `fakturiid` int(11) NOT NULL DEFAULT '0',
  `proizvoditeliid` int(11) NOT NULL DEFAULT '0', `cena` decimal(10,4) NOT NULL DEFAULT '0.0000',
  `vrednost` decimal(14,2) NOT NULL DEFAULT '0.00', PRIMARY KEY (`id`)) ENGINE=MyISAM DEFAULT CHARSET=cp1251;

CREATE TABLE `profakturi` (`id` int(11) NOT NULL AUTO_INCREMENT, `ci` int(11) NOT NULL DEFAULT '0',
  `datumr` date DEFAULT NULL, `zdatum` date DEFAULT NULL, `rbroj` varchar(20) DEFAULT NULL,
  `zbroj` varchar(20) DEFAULT NULL, `tip` varchar(10) DEFAULT NULL, `g20` decimal(12,2) NOT NULL DEFAULT '0.00',
  PRIMARY KEY (`id`)) ENGINE=MyISAM DEFAULT CHARSET=cp1251;
CREATE TABLE `profaktura` (`id` int(11) NOT NULL AUTO_INCREMENT, `broj` int(11) NOT NULL DEFAULT '0',
  `idp` int(11) NOT NULL DEFAULT '0', `kolicina` decimal(14,3) NOT NULL DEFAULT '0.000',
  `koleti` int(11) NOT NULL DEFAULT '0', `neto` decimal(12,2) NOT NULL DEFAULT '0.00',
  PRIMARY KEY (`id`)) ENGINE=MyISAM DEFAULT CHARSET=cp1251;
CREATE TABLE `spored` (`id` int(11) NOT NULL AUTO_INCREMENT, `ci` int(11) NOT NULL DEFAULT '0',
  `datum` date DEFAULT NULL, `rbroj` varchar(20) DEFAULT NULL, `g20` decimal(12,2) NOT NULL DEFAULT '0.00',
  PRIMARY KEY (`id`)) ENGINE=MyISAM DEFAULT CHARSET=cp1251;
CREATE TABLE `sporedni` (`id` int(11) NOT NULL AUTO_INCREMENT, `broj` int(11) NOT NULL DEFAULT '0',
  `idp` int(11) NOT NULL DEFAULT '0', `idnm` int(11) NOT NULL DEFAULT '0',
  `kolicina` decimal(14,3) NOT NULL DEFAULT '0.000', PRIMARY KEY (`id`)) ENGINE=MyISAM DEFAULT CHARSET=cp1251;
CREATE TABLE `ima4l` (`id` int(11) NOT NULL AUTO_INCREMENT, `ci` int(11) NOT NULL DEFAULT '0',
  `datumr` date DEFAULT NULL, `zdatum` date DEFAULT NULL, `rbroj` varchar(20) DEFAULT NULL,
  `zbroj` varchar(20) DEFAULT NULL, `tip` varchar(10) DEFAULT NULL, `g20` decimal(12,2) NOT NULL DEFAULT '0.00',
  PRIMARY KEY (`id`)) ENGINE=MyISAM DEFAULT CHARSET=cp1251;
CREATE TABLE `ima4s` (`id` int(11) NOT NULL AUTO_INCREMENT, `broj` int(11) NOT NULL DEFAULT '0',
  `idp` int(11) NOT NULL DEFAULT '0', `kolicina` decimal(14,3) NOT NULL DEFAULT '0.000',
  PRIMARY KEY (`id`)) ENGINE=MyISAM DEFAULT CHARSET=cp1251;
CREATE TABLE `ima7l` (`id` int(11) NOT NULL AUTO_INCREMENT, `ci` int(11) NOT NULL DEFAULT '0',
  `datumr` date DEFAULT NULL, `zdatum` date DEFAULT NULL, `rbroj` varchar(20) DEFAULT NULL,
  `zbroj` varchar(20) DEFAULT NULL, `tip` varchar(10) DEFAULT NULL, `g20` decimal(12,2) NOT NULL DEFAULT '0.00',
  PRIMARY KEY (`id`)) ENGINE=MyISAM DEFAULT CHARSET=cp1251;
CREATE TABLE `ima7s` (`id` int(11) NOT NULL AUTO_INCREMENT, `broj` int(11) NOT NULL DEFAULT '0',
  `idp` int(11) NOT NULL DEFAULT '0', `kolicina` decimal(14,3) NOT NULL DEFAULT '0.000',
  PRIMARY KEY (`id`)) ENGINE=MyISAM DEFAULT CHARSET=cp1251;
