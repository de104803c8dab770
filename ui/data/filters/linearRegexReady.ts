// Importing this module makes the linear-time regex compiler available at
// once, for the code that checks patterns as they are typed or read.
import { compileLinearRegex } from './linearRegex';
import { installLinearRegex } from './linearRegexLoader';

installLinearRegex(compileLinearRegex);
