// The page in Firefox ESR, which has no folder picker: zip mode.
import { zipCases } from './cases.mjs';

zipCases('firefox');
