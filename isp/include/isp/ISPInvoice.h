/*
 * Holds one invoice as plain fields: id, number, due date, original and current price, bar code
 * and PDF, each with a getter and a setter and no checks. A default-constructed invoice has empty
 * texts, zero prices and a due date of 0.
 */
#ifndef ORVANE_ISP_ISPINVOICE_H
#define ORVANE_ISP_ISPINVOICE_H

#include <ctime>
#include <string>

// One invoice of a contract, as the service gives it.
class ISPInvoice final {
 public:
  const std::string& getId() const { return id_; }
  void setId(const std::string& id) { id_ = id; }
  const std::string& getNumber() const { return number_; }
  void setNumber(const std::string& number) { number_ = number; }
  // The due date is kept as a time_t and returned as stored, with no conversion.
  time_t getDueDate() const { return dueDate_; }
  void setDueDate(time_t dueDate) { dueDate_ = dueDate; }
  double getOriginalPrice() const { return originalPrice_; }
  void setOriginalPrice(double price) { originalPrice_ = price; }
  double getPrice() const { return price_; }
  void setPrice(double price) { price_ = price; }
  const std::string& getBarCode() const { return barCode_; }
  void setBarCode(const std::string& barCode) { barCode_ = barCode; }
  const std::string& getPdf() const { return pdf_; }
  void setPdf(const std::string& pdf) { pdf_ = pdf; }

 private:
  std::string id_;
  std::string number_;
  time_t dueDate_ = 0;
  double originalPrice_ = 0;
  double price_ = 0;
  std::string barCode_;
  std::string pdf_;
};

#endif
