// The date value of the world clock and the situation files ([time_offset]): 24 units a year
// from 1 January 2005, the day of the year in 24 / 365 steps, fixed month lengths and no leap
// years.
#pragma once

struct date_parts {
  int day_of_year = 1;  // 0 to 365 as the value rounds; 0 is kept
  int year_index = 0;   // years from 2005
  int day = 1;          // day of month, 1-based (a day of year 0 reads as 1 January)
  int month = 1;        // 1 to 12
};
date_parts decode_date_value(float value);
float encode_date_value(int day_of_year, int year_index);
// Day of month and month of a day of the year (below 1 reads as 1).
void month_and_day_of(int day_of_year, int& month, int& day);
// Day of the year of a day of month and month (1 to 12).
int day_of_year_of(int month, int day);
