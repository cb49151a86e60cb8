/*
  Quorist database: tables, generators, defaults, triggers, indexes and the rows the
  database ships with. SQL dialect 1 (DATE holds a date and a time of day; 'TODAY' is the
  current day at midnight), default character set UTF8.

  Applied by isql-fb right after the database is created (database/create-database); the
  "create database" line itself is not part of this script.
*/

set sql dialect 1;

/* Identifiers: keyword ids, site ids and the row identity of rankings. */
create generator KEYWORDS_GEN;
create generator SITES_GEN;
create generator KEYWORDRANKINGS_GEN;

create table clients (
    clientid            integer not null,
    daysbetweenranking  integer default 1,
    constraint pk_clients primary key (clientid)
);

create table sites (
    siteid       integer not null,
    clientid     integer,
    site         varchar(100) not null,
    sitetype     varchar(20),
    isactive     char(1) default 'Y',
    datecreated  date default 'TODAY',
    constraint pk_sites primary key (siteid)
);

create table keywords (
    keywordid     integer not null,
    clientid      integer,
    keyword       varchar(100) not null,
    isactive      char(1) default 'Y',
    lastrankdate  date,
    searchcount   integer default 0,
    constraint pk_keywords primary key (keywordid)
);

/* One row per keyword, site, engine and position found, per day. A keyword's rankings go
   with it when it is deleted. */
create table keywordrankings (
    seqid        integer not null,
    keywordid    integer,
    siteid       integer,
    engineid     integer,
    datecreated  date,
    ranking      integer not null,
    lastranking  integer,
    constraint pk_keywordrankings primary key (seqid),
    constraint fk_keywordrankings_keyword foreign key (keywordid)
        references keywords (keywordid) on delete cascade
);

create table keywordengines (
    engineid   integer not null,
    shortname  varchar(20),
    constraint pk_keywordengines primary key (engineid)
);

/* domainname holds the longest host name there can be (253 characters). */
create table marketshare (
    domainname  varchar(253),
    keywordid   integer,
    engineid    integer,
    clicks      integer,
    clientid    integer
);

/* Look-back of earlier rankings and the rank history's join (keyword, site, engine, day). */
create index ix_keywordrankings_kse on keywordrankings (keywordid, siteid, engineid, datecreated);
/* Graphs: a keyword's rankings on one engine per day, over all sites. */
create index ix_keywordrankings_ked on keywordrankings (keywordid, engineid, datecreated);
/* Rank history: a site's rankings of a keyword by day, for the last days as for a year. */
create index ix_keywordrankings_ksd on keywordrankings (keywordid, siteid, datecreated);
/* Rank history's age filter. */
create index ix_keywordrankings_date on keywordrankings (datecreated);
create index ix_keywords_clientid on keywords (clientid);
create index ix_keywords_keyword on keywords (keyword);
create index ix_sites_clientid on sites (clientid);
create index ix_sites_site on sites (site);
/* Market share by domain and a keyword's rebuild. */
create index ix_marketshare_domainname on marketshare (domainname);
create index ix_marketshare_keywordid on marketshare (keywordid);

set term ^ ;

/* Ids from the generators when an insert gives none; the defaults of a new keyword also
   for an explicit NULL, so searchcount is never NULL. */
create trigger keywords_bi for keywords active before insert position 0
as
begin
    if (new.keywordid is null) then
        new.keywordid = gen_id(KEYWORDS_GEN, 1);
    if (new.isactive is null) then
        new.isactive = 'Y';
    if (new.searchcount is null) then
        new.searchcount = 0;
end^

create trigger sites_bi for sites active before insert position 0
as
begin
    if (new.siteid is null) then
        new.siteid = gen_id(SITES_GEN, 1);
    if (new.isactive is null) then
        new.isactive = 'Y';
end^

/* Row identity always from the generator, also when an insert gives one, so a given value
   can never collide with a later one drawn; the day of the observation, without a time of
   day, when the insert gives none. */
create trigger keywordrankings_bi for keywordrankings active before insert position 0
as
begin
    new.seqid = gen_id(KEYWORDRANKINGS_GEN, 1);
    if (new.datecreated is null) then
        new.datecreated = 'TODAY';
end^

set term ; ^

commit;

/* Shipped rows: client 0, and the four engines by SearchEngineId. */
insert into clients (clientid, daysbetweenranking) values (0, 1);
insert into keywordengines (engineid, shortname) values (1, 'Google');
insert into keywordengines (engineid, shortname) values (2, 'FAST');
insert into keywordengines (engineid, shortname) values (3, 'AltaVista');
insert into keywordengines (engineid, shortname) values (4, 'Inktomi');

commit;
